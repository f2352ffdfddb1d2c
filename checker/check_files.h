// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_CHECK_FILES_H
#define TARQUEL_CHECKER_CHECK_FILES_H

#include <span>
#include <string_view>

#include "system/file.h"

/// Runs tarquel-check with Arguments (after the program name): checks each
/// named event file, writing its findings and its summary line to Output as
/// they are found, and a one-line reason to ErrorOutput for a file that
/// cannot be read. Returns the exit status: 0 when tarquel would compile
/// every file, 1 when it would reject any, 2 for a faulty command line or a
/// file that cannot be read. The help ends with MoreHelp, the options a
/// platform's entry adds.
[[nodiscard]] int RunCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
                           std::string_view MoreHelp = {});

#endif  // TARQUEL_CHECKER_CHECK_FILES_H
