// SPDX-License-Identifier: MIT
#ifndef TARQUEL_VIEWER_EVENTS_H
#define TARQUEL_VIEWER_EVENTS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "schedule/schedule_codec.h"
#include "text/text_out.h"

// A schedule turned back into words: the event file that tarquel compiles
// into the same 40 bytes, and its events in time order.

/// Why no event file compiles into a schedule: tarquel fills slots from the
/// first on, and writes each empty slot as FF FF 00 FF.
enum class EventFileFaultKind : std::uint8_t {
  None,             // every slot can be written
  EventAfterEmpty,  // slot Slot holds an event, slot Slot - 1 is empty
  EmptySlotLevel,   // empty slot Slot has the errorlevel byte Level, not 00
};

struct EventFileFault {
  EventFileFaultKind Kind = EventFileFaultKind::None;
  std::size_t Slot = 0;  // from 1
  std::uint8_t Level = 0;
};

/// The first slot of Bytes that no event file gives, or Kind None.
/// REQUIRES: FindScheduleFault(Bytes) finds none.
[[nodiscard]] EventFileFault FindEventFileFault(const ScheduleBytes& Bytes);

/// Puts the fault in words: "slot 3 holds an event after the empty slot 2;
/// tarquel fills slots from the first". REQUIRES: Fault.Kind is not None.
void PutEventFileFault(TextWriter& Out, const EventFileFault& Fault);

/// Puts one "H:MM LEVEL" line, ending in a line feed, for each filled slot of
/// Bytes in slot order. When FindEventFileFault(Bytes) finds nothing,
/// tarquel compiles these lines into Bytes.
/// REQUIRES: FindScheduleFault(Bytes) finds none.
void PutEventLines(TextWriter& Out, const ScheduleBytes& Bytes);

/// Puts the event file of Bytes, read from the file Name: the comment line
/// "; Events of NAME, slot by slot", with the control bytes of Name written
/// out so that the line stays one comment, then PutEventLines.
/// REQUIRES: FindScheduleFault(Bytes) and FindEventFileFault(Bytes) find
/// none.
void PutEventFile(TextWriter& Out, std::string_view Name, const ScheduleBytes& Bytes);

/// Puts the events of Bytes in time order, those at the same minute in slot
/// order: a heading, one "HH:MM  LEVEL  SLOT" row each and a count line.
/// REQUIRES: FindScheduleFault(Bytes) finds none.
void PutSortedEvents(TextWriter& Out, const ScheduleBytes& Bytes);

/// Puts a filled slot's time and errorlevel as the viewer's tables show
/// them: "HH:MM", two blanks, the level right-aligned in five.
void PutTimeAndLevel(TextWriter& Out, const EventSlot& Event);

#endif  // TARQUEL_VIEWER_EVENTS_H
