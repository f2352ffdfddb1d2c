// SPDX-License-Identifier: MIT
// TQEDIT's compile: it runs TARQUEL.COM, found as COMMAND.COM finds a
// command, as a batch file would, rather than carrying the compiler in its
// own 64 KiB. The compiler writes its lines to the console and the handles
// TQEDIT was given, and its errorlevel is TQEDIT's.

#include <array>
#include <span>

#include "app/run.h"
#include "editor/editors.h"
#include "system/spawn.h"
#include "tool/tool_options.h"

namespace {

constexpr ToolProgram Editor = {"tarquel-edit", Visibility::Controls, ToolStatus::Trouble};
constexpr const char* Compiler = "TARQUEL";

}  // namespace

int RunTarquel(std::span<const char* const> Arguments, NativeHandle Console, NativeHandle ErrorOutput) {
  static_cast<void>(Console);
  // The editor passes at most tarquel's -e and a file's prefix.
  std::array<const char*, 8> Words = {Compiler};
  std::size_t Count = 1;
  for (const char* Argument : Arguments) {
    if (Count < Words.size()) Words[Count++] = Argument;
  }
  const ProgramEnd End = RunAndWait(std::span(Words.data(), Count));
  if (End.How == ProgramEnd::Way::Exited) return End.Code;
  return Complain(Editor, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
    if (End.How == ProgramEnd::Way::NotStarted) {
      PutCannot(Out, Editor, "run", Compiler, End.Code);
    } else {
      Out.Put(Compiler);
      Out.Put(" was ended: ");
      Out.Put(SignalText(End.Code));
    }
  });
}
