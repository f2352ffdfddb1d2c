// SPDX-License-Identifier: MIT
// --color, read as tarquel-check reads it.
#include "editor/edit_core.h"

std::string_view EditColourHelp() {
  return "      --color[=WHEN]  colour the report as tarquel-check does: auto (the\n"
         "                    default), always or never\n";
}

ColourOption ReadEditColour(std::string_view Text, ColourChoice& Choice) { return ReadColourOption(Text, Choice); }
