// SPDX-License-Identifier: MIT
#include "schedule/event_table.h"

#include <string_view>

#include "app/fatal.h"
#include "system/replace.h"

namespace {

constexpr std::string_view ConvertingLine = "Converting to Kivo readable form.....";

/// Where a replacement failed, as the runtime-error report names it.
std::string_view OperationOf(ReplaceStep Step) {
  switch (Step) {
    case ReplaceStep::Checking:
      return "checking schedule file";
    case ReplaceStep::Refusing:
      return "replacing schedule file";
    case ReplaceStep::CreatingTemporary:
      return "creating temporary file for schedule file";
    case ReplaceStep::Owner:
      return "setting owner of schedule file";
    case ReplaceStep::Permissions:
      return "setting permissions of schedule file";
    case ReplaceStep::Writing:
      return "writing schedule file";
    case ReplaceStep::Syncing:
      return "syncing schedule file";
    case ReplaceStep::Closing:
      return "closing schedule file";
    case ReplaceStep::Renaming:
      return "renaming temporary file to schedule file";
    case ReplaceStep::SyncingDirectory:
      return "syncing directory of schedule file";
  }
  return "replacing schedule file";
}

}  // namespace

void WriteScheduleFile(NativeHandle Console, const ShortText& ScheduleFile, const EventTable& Table,
                       const FileIdentity* EventFile) {
  WriteConsoleLine(Console, ConvertingLine);
  ReplaceScheduleFile(ScheduleFile, EncodeEventTable(Table), EventFile);
}

void ReplaceScheduleFile(const ShortText& ScheduleFile, const ScheduleBytes& Bytes, const FileIdentity* EventFile) {
  const ReplaceOutcome Outcome = ReplaceFileSafely(ScheduleFile.CStr(), Bytes, EventFile);
  if (Outcome.Error != 0) RuntimeError(Outcome.Error, OperationOf(Outcome.Step), ScheduleFile);
}
