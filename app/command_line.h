// SPDX-License-Identifier: MIT
#ifndef TARQUEL_APP_COMMAND_LINE_H
#define TARQUEL_APP_COMMAND_LINE_H

#include <span>

#include "system/file.h"
#include "text/short_text.h"

/// What the command line settles: the prefix, both file names, and the
/// event file opened for reading, with its identity so that the schedule
/// can never be written over it.
struct CommandLine {
  ShortText FilePrefix;
  ShortText EventFile;
  ShortText ScheduleFile;
  SystemFile EventInput;
  FileIdentity EventIdentity;
};

/// Handles the arguments after the program name in order, forms both file
/// names from the last -e prefix or the default (see schedule/file_names.h)
/// into Files and opens the event file. Returns the message of the first fault (a faulty argument or
/// an event file that cannot be opened), or an empty text.
[[nodiscard]] ShortText ReadCommandLine(std::span<const char* const> Arguments, CommandLine& Files);

/// ReadCommandLine, where a fault ends the run through FatalError.
[[nodiscard]] CommandLine ParseCommandLine(std::span<const char* const> Arguments);

#endif  // TARQUEL_APP_COMMAND_LINE_H
