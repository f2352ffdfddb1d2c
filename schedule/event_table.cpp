// SPDX-License-Identifier: MIT
#include "schedule/event_table.h"

#include <string_view>

#include "schedule/fatal.h"
#include "schedule/replace_report.h"
#include "schedule/transcript.h"
#include "system/replace.h"

void WriteScheduleFile(const ShortText& ScheduleFile, const EventTable& Table, const FileIdentity* EventFile) {
  WriteConsoleLine(ConvertingLine);
  ReplaceScheduleFile(ScheduleFile, EncodeEventTable(Table), EventFile);
}

void ReplaceScheduleFile(const ShortText& ScheduleFile, const ScheduleBytes& Bytes, const FileIdentity* EventFile) {
  const ReplaceOutcome Outcome = ReplaceFileSafely(ScheduleFile.CStr(), Bytes, EventFile);
  if (Outcome.Error != 0) RuntimeError(Outcome.Error, OperationText(Outcome.Step), ScheduleFile);
}
