// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_FATAL_H
#define TARQUEL_SCHEDULE_FATAL_H

#include <string_view>

#include "system/file.h"
#include "text/short_text.h"

// The console a run writes its transcript on, and the two ways a run stops
// early. Each stop prints its report and ends the process there and then;
// nothing after the failing check runs.

inline constexpr int FatalExitStatus = 255;

/// Where a run prints: the console for every line of its transcript, the
/// error block included, and the error output for the runtime-error line.
/// The entry sets both before the run; until then, and after NoHandle, they
/// are the standard output and standard error.
void DirectConsole(NativeHandle Console, NativeHandle ErrorOutput);

/// Prints the error block, "Error: " and Message and the usage text, on the
/// console and ends the run with 255.
[[noreturn]] void FatalError(const ShortText& Message);

/// Prints "Runtime error NNN at PLACE (REASON)." on the error output and
/// ends the run with NNN, where PLACE is Operation followed by the quoted
/// Name (when there is one) and REASON is the system's text for the error
/// number.
[[noreturn]] void RuntimeError(int ErrorNumber, std::string_view Operation, const ShortText& Name = {});

/// Writes Text and a line end to the console as one write; a failed or
/// short write ends the run with a runtime error.
void WriteConsoleLine(std::string_view Text);

/// Writes an empty line, the banner line and another empty line.
void ShowBanner();

#endif  // TARQUEL_SCHEDULE_FATAL_H
