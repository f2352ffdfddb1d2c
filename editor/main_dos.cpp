// SPDX-License-Identifier: MIT
// TQEDIT.COM's entry: tarquel-edit as DOS programs are used. Its help names
// TQEDIT and its switches, /N and /?, which it takes in either case; -ePREFIX
// stays TARQUEL's own, and an unknown switch is refused as TQCHECK refuses
// one.

#include <array>
#include <string_view>

#include "editor/edit.h"
#include "system/arguments.h"
#include "system/file.h"
#include "tool/tool_options.h"

namespace {

constexpr std::string_view DosHelp =
    "Usage: TQEDIT [/N] [-ePREFIX | FILE]\n"
    "Edits the Tarquel event file FILE, or the one TARQUEL -ePREFIX reads\n"
    "(PREFIX.CFG; with neither, QARL.CFG), in a private copy with the user's\n"
    "editor. A changed copy is checked as TQCHECK checks a file; one that TARQUEL\n"
    "would reject is not saved (at the keyboard it can be edited again).\n"
    "Otherwise it replaces the event file, which TARQUEL then compiles.\n"
    "The errorlevel is 0 when nothing changed or the edit was saved, 1 when\n"
    "TARQUEL would reject the edit, 2 on other trouble; after a compile,\n"
    "TARQUEL's. The switches may be typed in either case.\n"
    "\n"
    "  /N   save the edit without compiling it\n"
    "  /?   show this help\n"
    "  --   take the next argument as FILE\n"
    "The editor is %EDITOR%, else EDIT, found as COMMAND.COM finds a command; a\n"
    "batch file runs through %COMSPEC% /C. The copy is made in %TEMP%, else %TMP%,\n"
    "else the current folder. Event files of up to 8 KiB are edited.\n";

constexpr ToolProgram DosEditor = {"tarquel-edit", Visibility::Controls, ToolStatus::Trouble};

// A command tail of 126 bytes holds at most 63 arguments.
std::array<const char*, 64> Kept;

}  // namespace

int main(int argc, char** argv) {
  std::size_t Count = 0;
  bool Ended = false;
  for (const char* Argument : ProgramArguments(argc, argv)) {
    const std::string_view Word = Argument;
    const char* Keep = Argument;
    if (!Ended && (IsSwitch(Word, "/?") || Word == "-h" || Word == "--help")) {
      return Answer(DosEditor, StandardOutput(), StandardError(), DosHelp, "the help");
    }
    if (!Ended && IsSwitch(Word, "/N")) {
      Keep = "-n";
    } else if (!Ended && Word == "--") {
      Ended = true;
    } else if (!Ended && Word.starts_with('/')) {
      return UnknownOption(DosEditor, StandardError(), Argument);
    }
    if (Count < Kept.size()) Kept[Count++] = Keep;
  }
  return RunEdit({Kept.data(), Count}, StandardOutput(), StandardError());
}
