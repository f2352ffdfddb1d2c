// SPDX-License-Identifier: MIT
// TQCHECK.COM's entry: tarquel-check with DOS's /P, which pages the report
// as DIR /P does. Paging is also the default where the report goes to the
// screen, so that the first fault stays readable; where standard output is
// redirected, to a file or through a pipe, nothing pauses.

#include <array>
#include <string_view>

#include "checker/check_files.h"
#include "system/arguments.h"
#include "system/dos/pager.h"
#include "system/file.h"

namespace {

constexpr std::string_view DosHelp =
    "  /?             show this help and exit\n"
    "  /P             pause after each screen; this is the default where the\n"
    "                 report goes to the screen, and it never pauses where it\n"
    "                 is redirected (TQCHECK QARL.CFG > REPORT.TXT, or | MORE)\n"
    "--fix and --diff take files of up to 8 KiB. A fix that keeps the file's size\n"
    "is written over it; any other goes to a new file TQxxxxxx.TMP beside it,\n"
    "and the old file is deleted just before the new one takes its name.\n";

// A command tail of 126 bytes holds at most 63 arguments.
std::array<const char*, 64> Kept;

}  // namespace

int main(int argc, char** argv) {
  std::size_t Count = 0;
  for (const char* Argument : ProgramArguments(argc, argv)) {
    const std::string_view Word = Argument;
    const bool Paging = Word.size() == 2 && Word[0] == '/' && (Word[1] | 0x20) == 'p';
    if (!Paging && Count < Kept.size()) Kept[Count++] = Argument;
  }
  PageConsole();
  return RunCheck({Kept.data(), Count}, StandardOutput(), StandardError(), DosHelp);
}
