// SPDX-License-Identifier: MIT
// --color, read as tarquel-check reads it.
#include "editor/edit_core.h"

ColourOption ReadEditColour(std::string_view Text, ColourChoice& Choice) { return ReadColourOption(Text, Choice); }
