// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_SCHEDULE_CODEC_H
#define TARQUEL_SCHEDULE_SCHEDULE_CODEC_H

// The event table and its 40 file bytes, and the rules a schedule that
// Tarquel could have written keeps. Nothing here touches the system, so any
// program or platform can take it alone.

#include <array>
#include <cstddef>
#include <cstdint>

/// One event as Kivo reads it: four bytes, Minutes little-endian first.
struct EventSlot {
  std::uint16_t Minutes;    // hour * 60 + minute; 0xFFFF in an empty slot
  std::uint8_t ErrorLevel;  // 0 to 255; 0 in an empty slot
  std::uint8_t State;       // 0 for an event, 0xFF for an empty slot

  friend bool operator==(const EventSlot&, const EventSlot&) = default;
};

inline constexpr std::size_t MaxEvents = 10;
inline constexpr std::size_t SlotSize = 4;
inline constexpr std::size_t ScheduleSize = MaxEvents * SlotSize;
inline constexpr std::uint8_t FilledState = 0x00;
inline constexpr EventSlot EmptySlot = {0xFFFF, 0, 0xFF};
inline constexpr std::uint16_t LastMinuteOfDay = 23 * 60 + 59;

/// Slot k of the schedule (counting from 1) is element k - 1.
using EventTable = std::array<EventSlot, MaxEvents>;
using ScheduleBytes = std::array<std::uint8_t, ScheduleSize>;
static_assert(sizeof(ScheduleBytes) == 40, "Kivo reads exactly 40 bytes");

/// Marks all ten slots empty.
void ClearEventTable(EventTable& Table);

/// Stores Slot as its four file bytes at Bytes.
void EncodeEventSlot(const EventSlot& Slot, std::uint8_t* Bytes);

/// Reads the slot whose four file bytes stand at Bytes.
[[nodiscard]] EventSlot DecodeEventSlot(const std::uint8_t* Bytes);

/// The 40 bytes of the schedule file: slots 1 to 10 in order.
[[nodiscard]] ScheduleBytes EncodeEventTable(const EventTable& Table);

/// The ten slots that Bytes hold.
[[nodiscard]] EventTable DecodeEventTable(const ScheduleBytes& Bytes);

/// What makes 40 bytes no schedule Tarquel could have written.
enum class ScheduleFaultKind : std::uint8_t {
  None,
  BadState,          // a State byte neither 00 (an event) nor FF (empty)
  PastLastMinute,    // a filled slot past 23:59
  EmptyWithMinutes,  // an empty slot whose Minutes is not FFFF
};

struct ScheduleFault {
  ScheduleFaultKind Kind = ScheduleFaultKind::None;
  std::size_t Slot = 0;  // from 1
  EventSlot Found{};     // the slot as it stands
};

/// The first fault of Bytes in slot order, or Kind None.
[[nodiscard]] ScheduleFault FindScheduleFault(const ScheduleBytes& Bytes);

#endif  // TARQUEL_SCHEDULE_SCHEDULE_CODEC_H
