// SPDX-License-Identifier: MIT
#include "system/arguments.h"
#include "system/file.h"
#include "viewer/show.h"

// Hands the command line and standard streams to RunShow, returning its status.
int main(int argc, char** argv) { return RunShow(ProgramArguments(argc, argv), StandardOutput(), StandardError()); }
