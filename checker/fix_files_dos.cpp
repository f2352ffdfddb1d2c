// SPDX-License-Identifier: MIT
// TQCHECK's --fix and --diff: the fixer, the diff and the replacement do
// not fit in the one 64 KiB segment beside the checker, so TQCHECK says so
// and leaves the file as it is.
#include "checker/fix_files.h"

ToolStatus FixFile(const char* Path, BufferedOutput& /*Report*/, NativeHandle ErrorOutput, bool /*Diff*/,
                   std::span<char> /*Room*/) {
  (void)Complain(Checker, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
    PutQuoted(Out, Path, Checker.Quoting);
    Out.Put(" is not fixed: TQCHECK has no room for --fix and --diff; use tarquel-check on Linux or Windows");
  });
  return ToolStatus::Trouble;
}
