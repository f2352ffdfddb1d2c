// SPDX-License-Identifier: MIT
#include "app/run.h"
#include "system/arguments.h"
#include "system/file.h"

// Hands the program's arguments and standard outputs to the run.
int main(int argc, char** argv) { return RunTarquel(ProgramArguments(argc, argv), StandardOutput(), StandardError()); }
