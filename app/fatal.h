// SPDX-License-Identifier: MIT
#ifndef TARQUEL_APP_FATAL_H
#define TARQUEL_APP_FATAL_H

#include <string_view>

#include "system/file.h"
#include "text/short_text.h"

// The two ways a run stops early. Deeper code only signals a stop, by
// throwing one of the two types below; the program entry alone turns a stop
// into console output and an exit status, so every routine can be driven
// in-process by a test.

inline constexpr int FatalExitStatus = 255;

/// A reported error: the entry prints the error block and exits with 255.
struct FatalStop {
  ShortText Message;
};

/// An input/output failure that no check covers: the entry writes
/// "Runtime error NNN at PLACE (REASON)." to standard error and exits with
/// NNN, where PLACE is Operation followed by the quoted Name (when there is
/// one) and REASON is the system's text for the error number.
struct RuntimeStop {
  int ErrorNumber;
  std::string_view Operation;  // a fixed text such as "reading event file"
  ShortText Name;              // the file concerned, or empty for the console
};

/// Ends the run with a reported error. Does not return.
[[noreturn]] void FatalError(const ShortText& Message);

/// Ends the run with a runtime error. Does not return.
[[noreturn]] void RuntimeError(int ErrorNumber, std::string_view Operation, const ShortText& Name = {});

/// Writes Text and a line end to the console as one write; a failed or
/// short write ends the run with a runtime error.
void WriteConsoleLine(NativeHandle Console, std::string_view Text);

/// Writes an empty line, the banner line and another empty line.
void ShowBanner(NativeHandle Console);

/// Writes the error block: "Error: " and Message, then the usage text.
void ShowFatalError(NativeHandle Console, const ShortText& Message);

/// Writes the one-line runtime-error report. A failure to write it is
/// ignored: there is nowhere left to report it.
void ShowRuntimeError(NativeHandle ErrorOutput, const RuntimeStop& Stop);

#endif  // TARQUEL_APP_FATAL_H
