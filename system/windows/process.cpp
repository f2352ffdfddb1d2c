// SPDX-License-Identifier: MIT
#include "system/process.h"

#include <windows.h>

// Ends the process through the system without unwinding the stack, so destructors of live locals
// don't run; a Status of -1 becomes 4294967295.
void EndProgram(int Status) { ::ExitProcess(static_cast<UINT>(Status)); }
