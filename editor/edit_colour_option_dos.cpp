// SPDX-License-Identifier: MIT
// TQEDIT has no --color: it is an unknown option there.
#include "editor/edit_core.h"

ColourOption ReadEditColour(std::string_view /*Text*/, ColourChoice& /*Choice*/) { return ColourOption::NotOne; }
