// SPDX-License-Identifier: MIT
#include "text/tool_options.h"

// Sorts command-line arguments one at a time and writes complaints that share one ending. The
// caller must pass arguments in order and carry the same OptionsEnded between calls.
ArgumentKind KindOfArgument(std::string_view Argument, bool& OptionsEnded) {
  // This test comes first, so that after "--" even "-h" is an operand.
  if (OptionsEnded) return ArgumentKind::Operand;
  if (Argument == "-h" || Argument == "--help") return ArgumentKind::Help;
#if defined(_WIN32) || defined(TARQUEL_DOS)
  if (Argument == "/?") return ArgumentKind::Help;
#endif
  if (Argument == "--version") return ArgumentKind::Version;
  if (Argument == "--") {
    OptionsEnded = true;
    return ArgumentKind::EndOfOptions;
  }
  // A lone "-" is Unknown too, while an empty argument is an Operand.
  return Argument.starts_with('-') ? ArgumentKind::Unknown : ArgumentKind::Operand;
}

namespace {

void PutTryHelp(TextWriter& Out, std::string_view Program) {
  Out.Put(" (try '");
  Out.Put(Program);
  Out.Put(" --help')\n");
}

}  // namespace

void PutUnknownOption(TextWriter& Out, std::string_view Program, std::string_view Argument, Visibility Rule) {
  Out.Put(Program);
  Out.Put(": unknown option ");
  PutQuoted(Out, Argument, Rule);
  PutTryHelp(Out, Program);
}

void PutUsageProblem(TextWriter& Out, std::string_view Program, std::string_view Problem) {
  Out.Put(Program);
  Out.Put(": ");
  Out.Put(Problem);
  PutTryHelp(Out, Program);
}
