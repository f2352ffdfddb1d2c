// SPDX-License-Identifier: MIT
// TQCHECK.COM's entry: tarquel-check as DOS programs are used. Its help
// names TQCHECK and its switches, /FIX, /DIFF, /P and /?, which it takes in
// either case; the files are named as DOS shows them, upper-cased, in the
// findings and the complaints. /P pages the report as DIR /P does. Paging
// is also the default where the report goes to the screen, so that the
// first fault stays readable; where standard output is redirected, to a
// file or through a pipe, nothing pauses.

#include <array>
#include <string_view>

#include "checker/check_files.h"
#include "checker/fix_files.h"
#include "schedule/file_names.h"
#include "system/arguments.h"
#include "system/dos/pager.h"
#include "system/file.h"
#include "text/words.h"
#include "tool/tool_options.h"

namespace {

constexpr std::string_view DosHelp =
    "Usage: TQCHECK [/FIX|/DIFF] [/P] [-ePREFIX]... [FILE]...\n"
    "Reads each Tarquel event file FILE (such as QARL.CFG) as TARQUEL does and\n"
    "reports every fault and trap in it at once, one per line, as\n"
    "FILE:LINE:COLUMN: error|warning|note: TEXT, then a count for each file.\n"
    "-ePREFIX checks the file that TARQUEL -ePREFIX compiles (PREFIX.CFG); with\n"
    "no FILE and no -e, QARL.CFG, as TARQUEL with no argument.\n"
    "The errorlevel is 0 when TARQUEL would compile every FILE, 1 when it would\n"
    "reject one, and 2 when a FILE cannot be read. Without /FIX the files are\n"
    "only read. The switches may be typed in either case.\n"
    "\n"
    "  /FIX   rewrite each FILE with every fix that has one meaning, tell each,\n"
    "         then check the fixed file\n"
    "  /DIFF  print those fixes as a unified diff, and write nothing\n"
    "  /P     pause after each screen; this is the default where the report\n"
    "         goes to the screen, and it never pauses where it is redirected\n"
    "         (TQCHECK QARL.CFG > REPORT.TXT, or | MORE)\n"
    "  /?     show this help\n"
    "  --     take every later argument as a FILE\n"
    "/FIX and /DIFF take files of up to 8,191 bytes, fixed or not. A fix that\n"
    "keeps the file's size is written over it; any other goes to a new file\n"
    "TQxxxxxx.TMP beside it, and the old file is deleted just before the new one\n"
    "takes its name.\n";

// A command tail of 126 bytes holds at most 63 arguments. Their names,
// upper-cased, each with its end, and ".CFG" after each -e fill at most
// 126 + 63 * 5 bytes, with QARL.CFG after them.
std::array<const char*, 64> Kept;
std::array<char, 460> Names;

/// Names, filled from its start.
struct NameRoom {
  std::size_t Used = 0;

  /// Copies Name, upper-cased, into Names; returns the copy, or nullptr
  /// when it does not fit.
  const char* Copy(std::string_view Name) {
    if (Name.size() + 1 > Names.size() - Used) return nullptr;
    char* Start = Names.data() + Used;
    for (const char Ch : Name) {
      char Upper = Ch;
      UpCaseChar(Upper);
      Names[Used++] = Upper;
    }
    Names[Used++] = '\0';
    return Start;
  }
};

}  // namespace

int main(int argc, char** argv) {
  std::size_t Count = 0;
  bool Ended = false;
  bool Named = false;
  NameRoom Room;
  for (const char* Argument : ProgramArguments(argc, argv)) {
    const std::string_view Word = Argument;
    const char* Keep = Argument;
    if (Ended) {
      Keep = Room.Copy(Word);
      Named = true;
    } else if (IsSwitch(Word, "/P")) {
      continue;
    } else if (IsSwitch(Word, "/?") || Word == "-h" || Word == "--help") {
      return Answer(Checker, StandardOutput(), StandardError(), DosHelp, "the help");
    } else if (IsSwitch(Word, "/FIX")) {
      Keep = "--fix";
    } else if (IsSwitch(Word, "/DIFF")) {
      Keep = "--diff";
    } else if (Word == "--") {
      Ended = true;
    } else if (Word.starts_with('/')) {
      return UnknownOption(Checker, StandardError(), Argument);
    } else {
      ShortText Prefix;
      const PrefixArgument Kind = ReadPrefixArgument(Word, Prefix);
      if (Kind == PrefixArgument::NoDash) {
        Keep = Room.Copy(Word);
        Named = true;
      } else if (Kind == PrefixArgument::Prefix) {
        // The file tarquel -ePREFIX reads, as DOS names it; one that would
        // read as an option stays -ePREFIX.
        const ShortText File = EventFileName(Prefix);
        if (!File.View().starts_with('-')) Keep = Room.Copy(File.View());
        Named = true;
      }
    }
    // Neither room can fill from a tail of 126 bytes; were it to, the
    // argument would be kept as it was given.
    if (Count + 1 < Kept.size()) Kept[Count++] = Keep != nullptr ? Keep : Argument;
  }
  if (const char* Default = Room.Copy(EventFileName(DefaultFilePrefix).View()); !Named && Default != nullptr) {
    Kept[Count++] = Default;
  }
  PageConsole();
  return RunCheck({Kept.data(), Count}, StandardOutput(), StandardError());
}
