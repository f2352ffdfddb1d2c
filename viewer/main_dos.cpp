// SPDX-License-Identifier: MIT
// TQSHOW.COM's entry: tarquel-show as DOS programs are used. Its help names
// TQSHOW and its switches, /EVENTS, /SORTED and /?, which it takes in
// either case, and the schedule file is named as DOS shows it, upper-cased.

#include <array>
#include <string_view>

#include "system/arguments.h"
#include "system/file.h"
#include "text/words.h"
#include "tool/tool_options.h"
#include "viewer/schedule_view.h"
#include "viewer/show.h"

namespace {

constexpr std::string_view DosHelp =
    "Usage: TQSHOW [/EVENTS | /SORTED] FILE\n"
    "Prints the ten slots of the Tarquel schedule file FILE (such as QARL.SCD):\n"
    "each slot's number, time, errorlevel and whether it is empty, then the\n"
    "number of events. The file is only read. The switches may be typed in\n"
    "either case.\n"
    "\n"
    "  /EVENTS  print FILE as an event file that TARQUEL compiles back into the\n"
    "           same 40 bytes\n"
    "  /SORTED  list the events in time order, with the slot of each\n"
    "  /?       show this help\n"
    "  --       take the next argument as FILE\n";

constexpr ToolProgram DosShower = {ShowProgramName, Visibility::Controls, ToolStatus::Found};

// A command tail of 126 bytes holds at most 63 arguments, and their names
// with their ends 127 bytes.
std::array<const char*, 64> Kept;
std::array<char, 128> Names;

}  // namespace

int main(int argc, char** argv) {
  std::size_t Count = 0;
  std::size_t Used = 0;
  bool Ended = false;
  for (const char* Argument : ProgramArguments(argc, argv)) {
    const std::string_view Word = Argument;
    const char* Keep = Argument;
    if (!Ended && (IsSwitch(Word, "/?") || Word == "-h" || Word == "--help")) {
      return Answer(DosShower, StandardOutput(), StandardError(), DosHelp, "the help");
    }
    if (!Ended && IsSwitch(Word, "/EVENTS")) {
      Keep = "--events";
    } else if (!Ended && IsSwitch(Word, "/SORTED")) {
      Keep = "--sorted";
    } else if (!Ended && Word == "--") {
      Ended = true;
    } else if (!Ended && Word.starts_with('/')) {
      return UnknownOption(DosShower, StandardError(), Argument);
    } else if ((Ended || !Word.starts_with('-')) && Word.size() + 1 <= Names.size() - Used) {
      // The file, as DOS shows its name.
      Keep = Names.data() + Used;
      for (char Ch : Word) {
        UpCaseChar(Ch);
        Names[Used++] = Ch;
      }
      Names[Used++] = '\0';
    }
    if (Count < Kept.size()) Kept[Count++] = Keep;
  }
  return RunShow({Kept.data(), Count}, StandardOutput(), StandardError());
}
