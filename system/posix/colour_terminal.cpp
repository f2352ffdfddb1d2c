// SPDX-License-Identifier: MIT
#include "system/colour_terminal.h"

#include <unistd.h>

bool IsTerminal(NativeHandle Handle) { return ::isatty(static_cast<int>(Handle)) == 1; }

// A POSIX terminal shows the escape sequences as they come.
bool TurnOnColour(NativeHandle /*Handle*/) { return true; }
