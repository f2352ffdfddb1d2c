// SPDX-License-Identifier: MIT
// The edit's report in colour, as tarquel-check colours it.
#include "editor/edit_colour.h"

#include "checker/finding_colour.h"

AfterEdit JudgeEditPrinted(TextWriter& Out, std::string_view Name, ColourChoice Choice, NativeHandle Output,
                           bool EditorSucceeded, std::string_view Before, std::string_view After,
                           CheckSummary& Summary) {
  ColouredFindingPrinter Print(Out, Name, UseColour(Choice, Output));
  return JudgeEdit(EditorSucceeded, Before, After, Print, Summary);
}
