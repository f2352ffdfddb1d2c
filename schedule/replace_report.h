// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_REPLACE_REPORT_H
#define TARQUEL_SCHEDULE_REPLACE_REPORT_H

#include <string_view>

#include "system/replace.h"

/// The operation a runtime-error report names for a failure at Step of
/// replacing the schedule file, such as "renaming temporary file to
/// schedule file".
[[nodiscard]] std::string_view OperationText(ReplaceStep Step);

#endif  // TARQUEL_SCHEDULE_REPLACE_REPORT_H
