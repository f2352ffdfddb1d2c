// SPDX-License-Identifier: MIT
#include "schedule/event_table.h"

#include <string_view>

#include "schedule/fatal.h"
#include "schedule/replace_report.h"
#include "schedule/transcript.h"
#include "system/replace.h"
#include "text/text_out.h"

namespace {

// Encodes an event table and puts its bytes in place of the schedule file, turning a failed
// replacement into a runtime error.
constexpr std::string_view ScheduleFileWords = "schedule file";

}  // namespace

void WriteScheduleFile(const ShortText& ScheduleFile, const EventTable& Table, const FileIdentity* EventFile) {
  // A failed console write ends the run here, before the schedule file is touched.
  WriteConsoleLine(ConvertingLine);
  ReplaceScheduleFile(ScheduleFile, EncodeEventTable(Table), EventFile);
}

void ReplaceScheduleFile(const ShortText& ScheduleFile, const ScheduleBytes& Bytes, const FileIdentity* EventFile) {
  const ReplaceOutcome Outcome = ReplaceFileSafely(ScheduleFile.CStr(), Bytes, EventFile);
  if (Outcome.Error == 0) return;
  // Long enough for the longest step: "creating temporary file for schedule file".
  FixedText<64> Operation;
  PutReplaceStep(Operation, Outcome.Step, ScheduleFileWords);
  // Does not return, so a caller that regains control knows the replacement succeeded.
  RuntimeError(Outcome.Error, Operation.View(), ScheduleFile);
}
