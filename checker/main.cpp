// SPDX-License-Identifier: MIT
#include "checker/check_files.h"
#include "system/arguments.h"
#include "system/file.h"

// Hands the program's arguments to RunCheck and returns its status unchanged.
int main(int argc, char** argv) { return RunCheck(ProgramArguments(argc, argv), StandardOutput(), StandardError()); }
