// SPDX-License-Identifier: MIT
#include "app/run.h"

#include "app/command_line.h"
#include "app/fatal.h"
#include "schedule/event_reader.h"
#include "schedule/event_table.h"

namespace {

constexpr std::string_view DoneLine = "Done!";

void Compile(std::span<const char* const> Arguments, NativeHandle Console) {
  ShowBanner(Console);
  CommandLine Files = ParseCommandLine(Arguments);
  EventTable Table;
  ClearEventTable(Table);
  (void)ReadEventFile(Console, Files.EventInput, Files.EventFile, Table);
  WriteScheduleFile(Console, Files.ScheduleFile, Table, &Files.EventIdentity);
  WriteConsoleLine(Console, DoneLine);
  WriteConsoleLine(Console, "");
}

}  // namespace

int RunTarquel(std::span<const char* const> Arguments, NativeHandle Console, NativeHandle ErrorOutput) {
  try {
    try {
      Compile(Arguments, Console);
      return 0;
    } catch (const FatalStop& Stop) {
      // Printing the error block can itself fail on a broken console.
      ShowFatalError(Console, Stop.Message);
      return FatalExitStatus;
    }
  } catch (const RuntimeStop& Stop) {
    ShowRuntimeError(ErrorOutput, Stop);
    return Stop.ErrorNumber;
  }
}
