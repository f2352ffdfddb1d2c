// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_REPLACE_REPORT_H
#define TARQUEL_SCHEDULE_REPLACE_REPORT_H

#include <string_view>

#include "system/replace.h"
#include "text/text_out.h"

/// Puts the words a report gives Step of replacing the file that File names,
/// such as "renaming temporary file to " and File for the rename. The
/// compiler's runtime errors say "schedule file", the editor's complaints
/// "event file".
void PutReplaceStep(TextWriter& Out, ReplaceStep Step, std::string_view File);

#endif  // TARQUEL_SCHEDULE_REPLACE_REPORT_H
