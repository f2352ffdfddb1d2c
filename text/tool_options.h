// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TEXT_TOOL_OPTIONS_H
#define TARQUEL_TEXT_TOOL_OPTIONS_H

// The command line and exit statuses that tarquel-show and tarquel-check
// share.

#include <string_view>

#include "text/text_out.h"
#include "text/visible.h"

/// The exit statuses of the two helper programs: what each means is in
/// their manual pages.
enum class ToolStatus : int { Good = 0, Found = 1, Trouble = 2 };

[[nodiscard]] constexpr int StatusOf(ToolStatus Status) { return static_cast<int>(Status); }

/// What one argument is.
enum class ArgumentKind : unsigned char {
  Operand,       // a file name
  Help,          // -h, --help, and on Windows and DOS also /?
  Version,       // --version
  EndOfOptions,  // --: every later argument is an operand
  Unknown,       // any other argument that starts with "-"
};

/// What Argument is, once OptionsEnded has been settled by the arguments
/// before it; an EndOfOptions sets it.
[[nodiscard]] ArgumentKind KindOfArgument(std::string_view Argument, bool& OptionsEnded);

/// Puts "PROGRAM: ", what Write puts onto the TextWriter it is given, and a
/// line end onto Errors (a buffered output of the error stream), and
/// flushes it: the one-line complaint of a helper program. A failure to
/// write it is not reported: there is nowhere left.
template <typename Output, typename Writer>
void Complain(Output& Errors, std::string_view Program, Writer Write) {
  WriterOnto<Output> Out(Errors);
  Out.Put(Program);
  Out.Put(": ");
  Write(static_cast<TextWriter&>(Out));
  Out.Put("\n");
  (void)Errors.Flush();
}

/// Puts "PROGRAM: unknown option 'ARGUMENT' (try 'PROGRAM --help')" and a
/// line end, with the argument made visible by Rule.
void PutUnknownOption(TextWriter& Out, std::string_view Program, std::string_view Argument, Visibility Rule);

/// Puts "PROGRAM: PROBLEM (try 'PROGRAM --help')" and a line end.
void PutUsageProblem(TextWriter& Out, std::string_view Program, std::string_view Problem);

#endif  // TARQUEL_TEXT_TOOL_OPTIONS_H
