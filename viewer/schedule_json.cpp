// SPDX-License-Identifier: MIT
#include "viewer/schedule_json.h"

#include "tool/json.h"

// Writes the decoded slots straight out as JSON, counting the filled ones on the way so that the
// total can follow the array.
void PutScheduleJson(TextWriter& Out, std::string_view Path, const ScheduleBytes& Bytes) {
  const EventTable Table = DecodeEventTable(Bytes);
  Out.Put("{");
  PutJsonKey(Out, "file", true);
  PutJsonString(Out, Path);
  Out.Put(",\"slots\":[");
  std::size_t Events = 0;
  for (std::size_t Slot = 0; Slot < MaxEvents; ++Slot) {
    const EventSlot& Event = Table[Slot];
    Out.Put(Slot == 0 ? "{" : ",{");
    // First is true because the brace has just opened; the later members bring their own commas.
    PutJsonNumber(Out, "slot", Slot + 1, true);
    if (Event.State == FilledState) {
      ++Events;
      Out.Put(",\"time\":\"");
      // For 450 minutes, 450 / 60 gives 7 and 450 % 60 gives 30: "07:30".
      PutNumber(Out, Event.Minutes / 60U, 2, '0');
      Out.Put(":");
      PutNumber(Out, Event.Minutes % 60U, 2, '0');
      Out.Put("\"");
      PutJsonNumber(Out, "level", Event.ErrorLevel);
      Out.Put(",\"empty\":false}");
    } else {
      Out.Put(",\"time\":null,\"level\":null,\"empty\":true}");
    }
  }
  Out.Put("]");
  PutJsonNumber(Out, "events", Events);
  Out.Put("}\n");
}
