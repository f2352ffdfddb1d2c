// SPDX-License-Identifier: MIT
#include "system/colour_terminal.h"

#include <windows.h>

#include "system/windows/handle.h"

bool IsTerminal(NativeHandle Handle) {
  DWORD Mode = 0;
  return GetConsoleMode(Win(Handle), &Mode) != 0;
}

bool TurnOnColour(NativeHandle Handle) {
  DWORD Mode = 0;
  if (GetConsoleMode(Win(Handle), &Mode) == 0) return true;  // a file or a pipe: the bytes go as they are
  if ((Mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  // A console older than Windows 10 refuses the mode, and would print the
  // sequences as text.
  return SetConsoleMode(Win(Handle), Mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}
