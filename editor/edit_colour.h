// SPDX-License-Identifier: MIT
#ifndef TARQUEL_EDITOR_EDIT_COLOUR_H
#define TARQUEL_EDITOR_EDIT_COLOUR_H

// tarquel-edit's report in colour: edit_colour.cpp colours it on Linux and
// Windows, edit_colour_dos.cpp prints it plain (TQEDIT links no colour).
// CMake chooses the one linked; edit_core.h reads --color.

#include <string_view>

#include "checker/check.h"
#include "editor/edit_core.h"
#include "system/file.h"
#include "text/text_out.h"
#include "tool/colour.h"

/// The help, with --color where there is one.
[[nodiscard]] std::string_view EditUsage();

/// JudgeEdit, its findings of the file Name printed to Out: in colour as
/// Choice says for what goes to Output.
[[nodiscard]] AfterEdit JudgeEditPrinted(TextWriter& Out, std::string_view Name, ColourChoice Choice,
                                         NativeHandle Output, bool EditorSucceeded, std::string_view Before,
                                         std::string_view After, CheckSummary& Summary);

#endif  // TARQUEL_EDITOR_EDIT_COLOUR_H
