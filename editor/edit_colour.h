// SPDX-License-Identifier: MIT
#ifndef TARQUEL_EDITOR_EDIT_COLOUR_H
#define TARQUEL_EDITOR_EDIT_COLOUR_H

// tarquel-edit's report in colour: edit_colour.cpp colours it on Linux and
// Windows, edit_colour_dos.cpp prints it plain (TQEDIT links no colour).
// CMake chooses the one linked; edit_core.h reads --color.

#include <string_view>

#include "checker/check.h"
#include "system/file.h"
#include "text/text_out.h"
#include "tool/colour.h"

/// The help, with --color where there is one.
[[nodiscard]] std::string_view EditUsage();

/// The printer of the findings of the file Name to Out in colour, when
/// Choice wants colour for what goes to Output; otherwise null, and the
/// caller prints them plain. What it returns lasts until the next call.
[[nodiscard]] FindingSink* ColourPrinter(TextWriter& Out, std::string_view Name, ColourChoice Choice,
                                         NativeHandle Output);

#endif  // TARQUEL_EDITOR_EDIT_COLOUR_H
