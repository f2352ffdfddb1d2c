// SPDX-License-Identifier: MIT
#include "system/process.h"

#include <unistd.h>

// Ends the process at once through _exit, so atexit handlers, static destructors and stdio
// flushing are skipped.
void EndProgram(int Status) { ::_exit(Status); }
