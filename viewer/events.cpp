// SPDX-License-Identifier: MIT
#include "viewer/events.h"

#include <array>

#include "text/visible.h"

// Judges whether an event file could give a schedule, and prints its events in slot order or
// sorted by time. The bytes are decoded afresh wherever a table is needed, so no state passes
// between calls. Loops count slots from 0, faults and printed text from 1. A state other than
// FilledState is taken as empty without further checks, which is why the bytes must have passed
// FindScheduleFault first.
EventFileFault FindEventFileFault(const ScheduleBytes& Bytes) {
  const EventTable Table = DecodeEventTable(Bytes);
  bool SeenEmpty = false;
  for (std::size_t Index = 0; Index < MaxEvents; ++Index) {
    const EventSlot& Event = Table[Index];
    if (Event.State == FilledState) {
      // The scan stops at the first event after a gap, so the slot just before it is empty. With
      // slot 1 filled, 2 empty and 3 filled, this returns Slot 3, and PutEventFileFault can name
      // the empty one as Slot - 1 = 2.
      if (SeenEmpty) return {EventFileFaultKind::EventAfterEmpty, Index + 1, Event.ErrorLevel};
      continue;
    }
    if (Event.ErrorLevel != EmptySlot.ErrorLevel) {
      return {EventFileFaultKind::EmptySlotLevel, Index + 1, Event.ErrorLevel};
    }
    SeenEmpty = true;
  }
  return {};
}

void PutEventFileFault(TextWriter& Out, const EventFileFault& Fault) {
  Out.Put("slot ");
  PutNumber(Out, Fault.Slot);
  if (Fault.Kind == EventFileFaultKind::EventAfterEmpty) {
    Out.Put(" holds an event after the empty slot ");
    PutNumber(Out, Fault.Slot - 1);
    Out.Put("; tarquel fills slots from the first");
  } else {
    Out.Put(" is empty with errorlevel byte ");
    PutHex(Out, Fault.Level, 2);
    Out.Put("; tarquel writes 00 there");
  }
}

void PutEventLines(TextWriter& Out, const ScheduleBytes& Bytes) {
  for (const EventSlot& Event : DecodeEventTable(Bytes)) {
    if (Event.State != FilledState) continue;
    PutClockTime(Out, Event.Minutes / 60U, Event.Minutes % 60U);
    Out.Put(" ");
    PutNumber(Out, Event.ErrorLevel);
    Out.Put("\n");
  }
}

void PutEventFile(TextWriter& Out, std::string_view Name, const ScheduleBytes& Bytes) {
  Out.Put("; Events of ");
  PutVisible(Out, Name, Visibility::Controls);
  Out.Put(", slot by slot\n");
  PutEventLines(Out, Bytes);
}

void PutSortedEvents(TextWriter& Out, const ScheduleBytes& Bytes) {
  const EventTable Table = DecodeEventTable(Bytes);
  // The filled slots' indexes, put in order by an insertion sort that keeps
  // events at the same minute in slot order.
  std::array<std::size_t, MaxEvents> Order{};
  std::size_t Count = 0;
  for (std::size_t Index = 0; Index < MaxEvents; ++Index) {
    if (Table[Index].State != FilledState) continue;
    std::size_t At = Count++;
    // The strict comparison stops at an equal minute, so the later slot stays behind. Minutes 600,
    // 480, 600 in slots 1 to 3 give Order 1, 0, 2, printed as slots 2, 1, 3.
    while (At > 0 && Table[Order[At - 1]].Minutes > Table[Index].Minutes) {
      Order[At] = Order[At - 1];
      --At;
    }
    Order[At] = Index;
  }
  Out.Put("time   level  slot\n");
  for (std::size_t I = 0; I < Count; ++I) {
    PutTimeAndLevel(Out, Table[Order[I]]);
    Out.Put("  ");
    PutNumber(Out, Order[I] + 1, 4);
    Out.Put("\n");
  }
  PutCount(Out, Count, "event\n", "events\n");
}

void PutTimeAndLevel(TextWriter& Out, const EventSlot& Event) {
  PutClockTime(Out, Event.Minutes / 60U, Event.Minutes % 60U, 2);
  Out.Put("  ");
  PutNumber(Out, Event.ErrorLevel, 5);
}
