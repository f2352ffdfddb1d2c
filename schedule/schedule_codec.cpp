// SPDX-License-Identifier: MIT
#include "schedule/schedule_codec.h"

// Turns the event table into its file bytes and back, and checks such bytes for faults. The table
// functions put element k at byte k * SlotSize and leave the layout within a slot to the two slot
// functions, which must stay inverses of each other. Decoding takes any bytes as they come; only
// FindScheduleFault judges them.
void ClearEventTable(EventTable& Table) { Table.fill(EmptySlot); }

void EncodeEventSlot(const EventSlot& Slot, std::uint8_t* Bytes) {
  Bytes[0] = static_cast<std::uint8_t>(Slot.Minutes & 0xFFU);
  Bytes[1] = static_cast<std::uint8_t>(Slot.Minutes >> 8U);
  Bytes[2] = Slot.ErrorLevel;
  Bytes[3] = Slot.State;
}

EventSlot DecodeEventSlot(const std::uint8_t* Bytes) {
  // The low byte comes first: 3B 05 gives 0x053B = 1339, which is 22:19.
  return {static_cast<std::uint16_t>(Bytes[0] | Bytes[1] << 8U), Bytes[2], Bytes[3]};
}

ScheduleBytes EncodeEventTable(const EventTable& Table) {
  ScheduleBytes Bytes{};
  for (std::size_t Slot = 0; Slot < MaxEvents; ++Slot) EncodeEventSlot(Table[Slot], &Bytes[Slot * SlotSize]);
  return Bytes;
}

EventTable DecodeEventTable(const ScheduleBytes& Bytes) {
  EventTable Table{};
  for (std::size_t Slot = 0; Slot < MaxEvents; ++Slot) Table[Slot] = DecodeEventSlot(&Bytes[Slot * SlotSize]);
  return Table;
}

ScheduleFault FindScheduleFault(const ScheduleBytes& Bytes) {
  const EventTable Table = DecodeEventTable(Bytes);
  for (std::size_t Slot = 0; Slot < MaxEvents; ++Slot) {
    const EventSlot& Event = Table[Slot];
    ScheduleFaultKind Kind = ScheduleFaultKind::None;
    if (Event.State != FilledState && Event.State != EmptySlot.State) {
      Kind = ScheduleFaultKind::BadState;
    } else if (Event.State == FilledState && Event.Minutes > LastMinuteOfDay) {
      Kind = ScheduleFaultKind::PastLastMinute;
    } else if (Event.State == EmptySlot.State && Event.Minutes != EmptySlot.Minutes) {
      // ErrorLevel is not looked at, so an empty slot with a level other than 0 passes.
      Kind = ScheduleFaultKind::EmptyWithMinutes;
    }
    if (Kind != ScheduleFaultKind::None) return {Kind, Slot + 1, Event};
  }
  return {};
}
