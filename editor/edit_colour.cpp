// SPDX-License-Identifier: MIT
// The edit's report in colour, as tarquel-check colours it.
#include "editor/edit_colour.h"

#include "checker/finding_colour.h"
#include "editor/edit_usage.h"

std::string_view EditUsage() {
  return TARQUEL_EDIT_USAGE_START
      "      --color[=WHEN]  colour the report as tarquel-check does: auto (the\n"
      "                    default), always or never\n" TARQUEL_EDIT_USAGE_END;
}

AfterEdit JudgeEditPrinted(TextWriter& Out, std::string_view Name, ColourChoice Choice, NativeHandle Output,
                           bool EditorSucceeded, std::string_view Before, std::string_view After,
                           CheckSummary& Summary) {
  ColouredFindingPrinter Print(Out, Name, UseColour(Choice, Output));
  return JudgeEdit(EditorSucceeded, Before, After, Print, Summary);
}
