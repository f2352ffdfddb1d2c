// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TOOL_TOOL_OPTIONS_H
#define TARQUEL_TOOL_TOOL_OPTIONS_H

// What the helper programs (tarquel-check, tarquel-show) share of their
// command line and their complaints: the kinds of argument, the one-line
// complaint "PROGRAM: ..." on the error output, "cannot VERB 'PATH':
// REASON", the help and the version, and the exit status of each.

#include <string_view>

#include "system/file.h"
#include "system/output.h"
#include "text/text_out.h"
#include "text/visible.h"
#include "tool/complaint.h"

/// A helper program as its complaints show it.
struct ToolProgram {
  std::string_view Name;     // "tarquel-check"
  Visibility Quoting;        // how it makes names and arguments visible
  ToolStatus OutputTrouble;  // its status when what it prints cannot be written
};

/// What one argument is.
enum class ArgumentKind : unsigned char {
  Operand,       // a file name
  Help,          // -h, --help, and the platform's own (see PlatformHelpSwitch)
  Version,       // --version
  EndOfOptions,  // --: every later argument is an operand
  Unknown,       // any other argument that starts with "-"
};

/// What Argument is, once OptionsEnded has been settled by the arguments
/// before it; an EndOfOptions sets it.
[[nodiscard]] ArgumentKind KindOfArgument(std::string_view Argument, bool& OptionsEnded);

/// Whether Argument is the DOS switch Name ("/FIX", upper case), typed in
/// any case.
[[nodiscard]] bool IsSwitch(std::string_view Argument, std::string_view Name);

/// Complain's body: Put(Out, Context) puts the problem.
int ComplainThrough(const ToolProgram& Program, NativeHandle ErrorOutput, ToolStatus Status,
                    void (*Put)(TextWriter& Out, const void* Context), const void* Context);

/// Writes the complaint of Program (see PutComplaint) to ErrorOutput and
/// returns StatusOf(Status). A failure to write it is not reported:
/// there is nowhere left.
template <typename Writer>
int Complain(const ToolProgram& Program, NativeHandle ErrorOutput, ToolStatus Status, const Writer& Write) {
  // One body for every complaint: a DOS program has 64 KiB.
  const auto Put = [](TextWriter& Out, const void* Context) { (*static_cast<const Writer*>(Context))(Out); };
  return ComplainThrough(Program, ErrorOutput, Status, Put, &Write);
}

/// Puts the system's reason for Error.
void PutSystemReason(TextWriter& Out, int Error);

/// Puts "cannot VERB 'PATH': REASON", PATH made visible as Program quotes.
void PutCannot(TextWriter& Out, const ToolProgram& Program, std::string_view Verb, std::string_view Path, int Error);

/// Complains "cannot write WHAT: REASON" and returns Program's OutputTrouble.
int CannotWrite(const ToolProgram& Program, NativeHandle ErrorOutput, std::string_view What, int Error);

/// Writes Text (the help or the version, called What), then More, to Output
/// and returns 0; when it cannot be written, complains as CannotWrite does.
int Answer(const ToolProgram& Program, NativeHandle Output, NativeHandle ErrorOutput, std::string_view Text,
           std::string_view What, std::string_view More = {});

/// Complains "unknown option 'ARGUMENT' (try 'PROGRAM --help')" and returns
/// 2.
int UnknownOption(const ToolProgram& Program, NativeHandle ErrorOutput, std::string_view Argument);

/// Complains "PROBLEM (try 'PROGRAM --help')" and returns 2.
int UsageProblem(const ToolProgram& Program, NativeHandle ErrorOutput, std::string_view Problem);

#endif  // TARQUEL_TOOL_TOOL_OPTIONS_H
