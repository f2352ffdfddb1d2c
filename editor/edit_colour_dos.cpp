// SPDX-License-Identifier: MIT
// TQEDIT prints its report plain.
#include "editor/edit_colour.h"

AfterEdit JudgeEditPrinted(TextWriter& Out, std::string_view Name, ColourChoice /*Choice*/, NativeHandle /*Output*/,
                           bool EditorSucceeded, std::string_view Before, std::string_view After,
                           CheckSummary& Summary) {
  FindingPrinter Print(Out, Name);
  return JudgeEdit(EditorSucceeded, Before, After, Print, Summary);
}
