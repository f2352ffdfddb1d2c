// SPDX-License-Identifier: MIT
// What a report says of each step of replacing the schedule file.
#include "schedule/replace_report.h"

// Names, for a runtime-error report, the operation that failed while the schedule file was being
// replaced. Each text is a string literal, so the returned view stays valid until the program
// ends. The switch has no default, so a compiler that warns of unhandled enumerators can point out
// a step added later.
std::string_view OperationText(ReplaceStep Step) {
  switch (Step) {
    case ReplaceStep::Checking:
      return "checking schedule file";
    case ReplaceStep::Refusing:
      return "replacing schedule file";
    case ReplaceStep::CreatingTemporary:
      return "creating temporary file for schedule file";
    case ReplaceStep::Owner:
      return "setting owner of schedule file";
    case ReplaceStep::Permissions:
      return "setting permissions of schedule file";
    case ReplaceStep::AccessList:
      return "setting access list of schedule file";
    case ReplaceStep::Attributes:
      return "setting attributes of schedule file";
    case ReplaceStep::Writing:
      return "writing schedule file";
    case ReplaceStep::Syncing:
      return "syncing schedule file";
    case ReplaceStep::Closing:
      return "closing schedule file";
    case ReplaceStep::Renaming:
      return "renaming temporary file to schedule file";
    case ReplaceStep::SyncingDirectory:
      return "syncing directory of schedule file";
  }
  // Reached only by a value that matches no case; the text is the one Refusing gives.
  return "replacing schedule file";
}
