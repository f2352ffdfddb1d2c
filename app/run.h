// SPDX-License-Identifier: MIT
#ifndef TARQUEL_APP_RUN_H
#define TARQUEL_APP_RUN_H

#include <span>

#include "system/file.h"

/// Runs one whole compilation: the banner, the command line, the event
/// file, the schedule file and "Done!". Console lines go to Console and a
/// runtime-error report to ErrorOutput. Returns the exit status: 0 when the
/// schedule was written, 255 after a reported error, or the error number of
/// a runtime error.
[[nodiscard]] int RunTarquel(std::span<const char* const> Arguments, NativeHandle Console, NativeHandle ErrorOutput);

#endif  // TARQUEL_APP_RUN_H
