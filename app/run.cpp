// SPDX-License-Identifier: MIT
#include "app/run.h"

#include "app/command_line.h"
#include "app/fatal.h"
#include "schedule/event_reader.h"
#include "schedule/event_table.h"

namespace {

constexpr std::string_view DoneLine = "Done!";

}  // namespace

int RunTarquel(std::span<const char* const> Arguments, NativeHandle Console, NativeHandle ErrorOutput) {
  DirectStops(Console, ErrorOutput);
  ShowBanner(Console);
  CommandLine Files = ParseCommandLine(Arguments);
  EventTable Table;
  ClearEventTable(Table);
  (void)ReadEventFile(Console, Files.EventInput, Files.EventFile, Table);
  WriteScheduleFile(Console, Files.ScheduleFile, Table, &Files.EventIdentity);
  WriteConsoleLine(Console, DoneLine);
  WriteConsoleLine(Console, "");
  return 0;
}
