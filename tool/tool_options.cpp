// SPDX-License-Identifier: MIT
#include "tool/tool_options.h"

#include <array>

#include "system/arguments.h"
#include "text/words.h"

// Sorts command-line arguments into kinds and writes the helper programs' answers and one-line
// complaints. The complaint functions hand a lambda to Complain, which comes back here to
// ComplainThrough, where the program's name is added and the status becomes an exit status.
// Arguments must be classified in command-line order, since KindOfArgument carries the end of
// options from one call to the next in the caller's flag.
bool IsSwitch(std::string_view Argument, std::string_view Name) {
  if (Argument.size() != Name.size()) return false;
  for (std::size_t I = 0; I < Name.size(); ++I) {
    char Ch = Argument[I];
    // Only the argument's copy is raised, so "/fix" matches "/FIX", but a Name holding a
    // lower-case letter would match nothing.
    UpCaseChar(Ch);
    if (Ch != Name[I]) return false;
  }
  return true;
}

ArgumentKind KindOfArgument(std::string_view Argument, bool& OptionsEnded) {
  // This test must come first: after "--", even "-h" is a file name.
  if (OptionsEnded) return ArgumentKind::Operand;
  if (Argument == "-h" || Argument == "--help" || IsPlatformHelpSwitch(Argument)) return ArgumentKind::Help;
  if (Argument == "--version") return ArgumentKind::Version;
  if (Argument == "--") {
    OptionsEnded = true;
    return ArgumentKind::EndOfOptions;
  }
  // A lone "-" is Unknown here, while an empty argument is an Operand.
  return Argument.starts_with('-') ? ArgumentKind::Unknown : ArgumentKind::Operand;
}

namespace {

void PutTryHelp(TextWriter& Out, std::string_view Program) {
  Out.Put(" (try '");
  Out.Put(Program);
  Out.Put(" --help')");
}

}  // namespace

// Context points at the caller's own callable, which has to live only until this call returns.
[[gnu::noinline]] int ComplainThrough(const ToolProgram& Program, NativeHandle ErrorOutput, ToolStatus Status,
                                      void (*Put)(TextWriter& Out, const void* Context), const void* Context) {
  BufferedOutput Errors(ErrorOutput);
  WriterOnto<BufferedOutput> Out(Errors);
  PutComplaint(Out, Program.Name, [&](TextWriter& Into) { Put(Into, Context); });
  (void)Errors.Flush();
  return StatusOf(Status);
}

void PutSystemReason(TextWriter& Out, int Error) {
  std::array<char, 256> Room{};
  // The reason may lie in Room, so it is put while Room still exists.
  Out.Put(ErrorReason(Error, Room));
}

void PutCannot(TextWriter& Out, const ToolProgram& Program, std::string_view Verb, std::string_view Path, int Error) {
  Out.Put("cannot ");
  Out.Put(Verb);
  Out.Put(" ");
  PutQuoted(Out, Path, Program.Quoting);
  Out.Put(": ");
  PutSystemReason(Out, Error);
}

int CannotWrite(const ToolProgram& Program, NativeHandle ErrorOutput, std::string_view What, int Error) {
  return Complain(Program, ErrorOutput, Program.OutputTrouble, [&](TextWriter& Out) {
    Out.Put("cannot write ");
    Out.Put(What);
    Out.Put(": ");
    PutSystemReason(Out, Error);
  });
}

int Answer(const ToolProgram& Program, NativeHandle Output, NativeHandle ErrorOutput, std::string_view Text,
           std::string_view What, std::string_view More) {
  BufferedOutput Out(Output);
  Out.Put(Text);
  Out.Put(More);
  // Short texts may still be buffered after the Puts, so success is known only once Flush returns
  // 0.
  if (const int Error = Out.Flush(); Error != 0) return CannotWrite(Program, ErrorOutput, What, Error);
  return StatusOf(ToolStatus::Good);
}

int UnknownOption(const ToolProgram& Program, NativeHandle ErrorOutput, std::string_view Argument) {
  return Complain(Program, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
    Out.Put("unknown option ");
    PutQuoted(Out, Argument, Program.Quoting);
    PutTryHelp(Out, Program.Name);
  });
}

int UsageProblem(const ToolProgram& Program, NativeHandle ErrorOutput, std::string_view Problem) {
  return Complain(Program, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
    Out.Put(Problem);
    PutTryHelp(Out, Program.Name);
  });
}
