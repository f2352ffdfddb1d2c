// SPDX-License-Identifier: MIT
// TQCHECK has no report options: each is an unknown option, and the report
// is the plain text one.
#include "checker/check_files.h"
#include "checker/check_files_parts.h"

int RunCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
             std::string_view MoreHelp) {
  return RunPlainCheck(Arguments, Output, ErrorOutput, MoreHelp);
}
