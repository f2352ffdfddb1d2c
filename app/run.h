// SPDX-License-Identifier: MIT
#ifndef TARQUEL_APP_RUN_H
#define TARQUEL_APP_RUN_H

#include <span>

#include "system/file.h"

/// Runs one whole compilation: the banner, the command line, the event
/// file, the schedule file and "Done!". Console lines go to Console and a
/// runtime-error report to ErrorOutput. Returns 0, the exit status of a run
/// that wrote the schedule; a reported error or a runtime error ends the
/// process there, with 255 or the error number.
[[nodiscard]] int RunTarquel(std::span<const char* const> Arguments, NativeHandle Console, NativeHandle ErrorOutput);

#endif  // TARQUEL_APP_RUN_H
