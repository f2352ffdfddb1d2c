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
  Help,          // -h, --help, and on Windows also /?
  Version,       // --version
  EndOfOptions,  // --: every later argument is an operand
  Unknown,       // any other argument that starts with "-"
};

/// What Argument is, once OptionsEnded has been settled by the arguments
/// before it; an EndOfOptions sets it.
[[nodiscard]] ArgumentKind KindOfArgument(std::string_view Argument, bool& OptionsEnded);

/// Puts "PROGRAM: unknown option 'ARGUMENT' (try 'PROGRAM --help')" and a
/// line end, with the argument made visible by Rule.
void PutUnknownOption(TextWriter& Out, std::string_view Program, std::string_view Argument, Visibility Rule);

/// Puts "PROGRAM: PROBLEM (try 'PROGRAM --help')" and a line end.
void PutUsageProblem(TextWriter& Out, std::string_view Program, std::string_view Problem);

#endif  // TARQUEL_TEXT_TOOL_OPTIONS_H
