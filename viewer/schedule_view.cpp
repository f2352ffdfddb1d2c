// SPDX-License-Identifier: MIT
#include "viewer/schedule_view.h"

#include "text/visible.h"
#include "tool/complaint.h"
#include "viewer/events.h"

namespace {

// Turns a schedule's bytes into the listing asked for, or into the reason they cannot be shown.
// FindShowFault has to come before PutShown, which prints without testing the bytes again.
// ShowScheduleBytes runs the whole path for the table view: length, copy, faults, listing. Text
// goes to the TextWriter passed in, and nothing is kept between calls.
void PutLength(TextWriter& Out, std::uint64_t Length) {
  PutNumber(Out, Length);
  Out.Put(Length == 1 ? " byte" : " bytes");
  Out.Put(" long; a schedule file is exactly 40");
}

}  // namespace

void PutScheduleFault(TextWriter& Out, const ScheduleFault& Fault) {
  // EmptyWithMinutes is the one kind whose slot is known to be empty, so the slot is called empty
  // up front.
  const bool Empty = Fault.Kind == ScheduleFaultKind::EmptyWithMinutes;
  Out.Put(Empty ? "empty slot " : "slot ");
  PutNumber(Out, Fault.Slot);
  switch (Fault.Kind) {
    case ScheduleFaultKind::BadState:
      Out.Put(" has state ");
      PutHex(Out, Fault.Found.State, 2);
      Out.Put(", neither 00 (an event) nor FF (empty)");
      break;
    case ScheduleFaultKind::PastLastMinute:
      Out.Put(" has minutes ");
      PutNumber(Out, Fault.Found.Minutes);
      Out.Put(", past 23:59 (1439)");
      break;
    case ScheduleFaultKind::EmptyWithMinutes:
      Out.Put(" has minutes ");
      PutHex(Out, Fault.Found.Minutes, 4);
      Out.Put(", not FFFF");
      break;
    case ScheduleFaultKind::None:
      break;
  }
}

void PutSchedule(TextWriter& Out, const ScheduleBytes& Bytes) {
  Out.Put("slot  time   level\n");
  const EventTable Table = DecodeEventTable(Bytes);
  std::size_t Events = 0;
  for (std::size_t Slot = 0; Slot < MaxEvents; ++Slot) {
    const EventSlot& Event = Table[Slot];
    PutNumber(Out, Slot + 1, 4);
    if (Event.State == FilledState) {
      ++Events;
      Out.Put("  ");
      PutTimeAndLevel(Out, Event);
      Out.Put("\n");
    } else {
      // The dashes keep the columns: "--:--" fills the five places of HH:MM, and the single "-"
      // ends where the right-aligned level would.
      Out.Put("  --:--      -  empty\n");
    }
  }
  PutCount(Out, Events, "event\n", "events\n");
}

void PutLengthTrouble(TextWriter& Out, std::string_view Path, std::uint64_t Length, bool TooLong) {
  PutQuoted(Out, Path, Visibility::Controls);
  Out.Put(" is ");
  // Length is left out here because a reader that stops once it has passed 40 bytes knows only a
  // lower bound.
  if (TooLong) {
    Out.Put("more than 40 bytes long; a schedule file is exactly 40");
  } else {
    PutLength(Out, Length);
  }
}

ShowFault FindShowFault(const ScheduleBytes& Bytes, ShowWay Way) {
  ShowFault Fault;
  Fault.Schedule = FindScheduleFault(Bytes);
  // FindEventFileFault requires a valid schedule, so it runs only after the first check finds
  // nothing. For Table and Sorted, EventFile stays None: an event after an empty slot does not
  // keep those views from being shown.
  if (Fault.Schedule.Kind == ScheduleFaultKind::None && Way == ShowWay::Events) {
    Fault.EventFile = FindEventFileFault(Bytes);
  }
  return Fault;
}

void PutShowFault(TextWriter& Out, std::string_view Path, const ShowFault& Fault) {
  PutQuoted(Out, Path, Visibility::Controls);
  Out.Put(": ");
  if (Fault.Schedule.Kind != ScheduleFaultKind::None) {
    PutScheduleFault(Out, Fault.Schedule);
  } else {
    PutEventFileFault(Out, Fault.EventFile);
  }
}

void PutShown(TextWriter& Out, std::string_view Path, const ScheduleBytes& Bytes, ShowWay Way) {
  switch (Way) {
    case ShowWay::Events:
      PutEventFile(Out, Path, Bytes);
      break;
    case ShowWay::Sorted:
      PutSortedEvents(Out, Bytes);
      break;
    case ShowWay::Table:
      PutSchedule(Out, Bytes);
      break;
  }
}

int ShowScheduleBytes(TextWriter& Table, TextWriter& Errors, std::string_view Path, std::string_view Bytes) {
  // This test must come before the copy below, which reads ScheduleSize bytes without looking at
  // the size again.
  if (Bytes.size() != ScheduleSize) {
    PutComplaint(Errors, ShowProgramName, [&](TextWriter& Out) { PutLengthTrouble(Out, Path, Bytes.size(), false); });
    return StatusOf(ToolStatus::Found);
  }
  ScheduleBytes Schedule{};
  // The cast keeps a byte such as FF at 255 even where char is signed.
  for (std::size_t I = 0; I < ScheduleSize; ++I) Schedule[I] = static_cast<std::uint8_t>(Bytes[I]);
  if (const ShowFault Fault = FindShowFault(Schedule, ShowWay::Table); Fault.Any()) {
    PutComplaint(Errors, ShowProgramName, [&](TextWriter& Out) { PutShowFault(Out, Path, Fault); });
    return StatusOf(ToolStatus::Found);
  }
  PutShown(Table, Path, Schedule, ShowWay::Table);
  return StatusOf(ToolStatus::Good);
}
