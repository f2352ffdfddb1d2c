#include "app/run.h"

#include "app/command_line.h"
#include "app/fatal.h"
#include "schedule/event_reader.h"
#include "schedule/event_table.h"

namespace {

constexpr std::string_view DoneLine = "Done!";

void Compile(std::span<const char* const> Arguments, int ConsoleFd) {
  ShowBanner(ConsoleFd);
  CommandLine Files = ParseCommandLine(Arguments);
  EventTable Table;
  ClearEventTable(Table);
  (void)ReadEventFile(ConsoleFd, Files.EventInput, Files.EventFile, Table);
  WriteScheduleFile(ConsoleFd, Files.ScheduleFile, Table);
  WriteConsoleLine(ConsoleFd, DoneLine);
  WriteConsoleLine(ConsoleFd, "");
}

}  // namespace

int RunTarquel(std::span<const char* const> Arguments, int ConsoleFd, int ErrorFd) {
  try {
    try {
      Compile(Arguments, ConsoleFd);
      return 0;
    } catch (const FatalStop& Stop) {
      // Printing the error block can itself fail on a broken console.
      ShowFatalError(ConsoleFd, Stop.Message);
      return FatalExitStatus;
    }
  } catch (const RuntimeStop& Stop) {
    ShowRuntimeError(ErrorFd, Stop);
    return Stop.ErrorNumber;
  }
}
