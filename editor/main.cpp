// SPDX-License-Identifier: MIT
#include "editor/edit.h"
#include "system/arguments.h"
#include "system/file.h"

// Hands the arguments and standard handles to RunEdit, returning its status.
int main(int argc, char** argv) { return RunEdit(ProgramArguments(argc, argv), StandardOutput(), StandardError()); }
