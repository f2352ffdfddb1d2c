// SPDX-License-Identifier: MIT
// What a report says of each step of replacing a file.
#include "schedule/replace_report.h"

namespace {

/// The words before the file's for Step.
std::string_view StepWords(ReplaceStep Step) {
  // There is no default label, so a compiler that warns of unhandled enumerators can point out a
  // step added without words.
  switch (Step) {
    case ReplaceStep::Checking:
      return "checking";
    case ReplaceStep::Refusing:
      return "replacing";
    // The phrase ends in a preposition because the name put after it is File, not the temporary
    // file's.
    case ReplaceStep::CreatingTemporary:
      return "creating temporary file for";
    case ReplaceStep::Owner:
      return "setting owner of";
    case ReplaceStep::Permissions:
      return "setting permissions of";
    case ReplaceStep::AccessList:
      return "setting access list of";
    case ReplaceStep::Attributes:
      return "setting attributes of";
    case ReplaceStep::Writing:
      return "writing";
    case ReplaceStep::Syncing:
      return "syncing";
    case ReplaceStep::Closing:
      return "closing";
    case ReplaceStep::Renaming:
      return "renaming temporary file to";
    case ReplaceStep::SyncingDirectory:
      return "syncing directory of";
  }
  // Reached only by a value that matches no case; flowing off the end would be undefined
  // behaviour.
  return "replacing";
}

}  // namespace

void PutReplaceStep(TextWriter& Out, ReplaceStep Step, std::string_view File) {
  Out.Put(StepWords(Step));
  // StepWords ends without a blank, so Syncing with "a.cfg" gives "syncing a.cfg".
  Out.Put(" ");
  Out.Put(File);
}
