// SPDX-License-Identifier: MIT
// TQEDIT.COM's entry: tarquel-edit, with DOS's lines in its help.

#include <string_view>

#include "editor/edit.h"
#include "system/arguments.h"
#include "system/file.h"

namespace {

// Starts the editor helper on DOS, passing RunEdit these extra help lines with the arguments and
// standard handles. The 8 KiB is fixed text, not computed from EditLimit, so both must change
// together.
constexpr std::string_view DosHelp =
    "  /?                show this help and exit\n"
    "The editor is %EDITOR%, else EDIT, found as COMMAND.COM finds a command; a\n"
    "batch file runs through %COMSPEC% /C. The copy is made in %TEMP%, else %TMP%,\n"
    "else the current folder. Event files of up to 8 KiB are edited.\n";

}  // namespace

int main(int argc, char** argv) {
  return RunEdit(ProgramArguments(argc, argv), StandardOutput(), StandardError(), DosHelp);
}
