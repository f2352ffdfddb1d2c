// SPDX-License-Identifier: MIT
#include "app/run.h"

#include "app/command_line.h"
#include "schedule/event_reader.h"
#include "schedule/event_table.h"
#include "schedule/fatal.h"
#include "schedule/transcript.h"

// Directs the console first, because the later banner and closing lines name no handle, then
// compiles the whole event file before the schedule is written, passing along the identity of the
// file that was read.
int RunTarquel(std::span<const char* const> Arguments, NativeHandle Console, NativeHandle ErrorOutput) {
  DirectConsole(Console, ErrorOutput);
  ShowBanner();
  CommandLine Files = ParseCommandLine(Arguments);
  // The compiler starts from ten empty slots (ClearEventTable).
  const CompiledEvents Events = ReadEventFile(Files.EventInput, Files.EventFile);
  WriteScheduleFile(Files.ScheduleFile, Events.Table, &Files.EventIdentity);
  WriteConsoleLine(DoneLine);
  WriteConsoleLine("");
  return 0;
}
