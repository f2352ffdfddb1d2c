// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_TABLE_H
#define TARQUEL_SCHEDULE_EVENT_TABLE_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "system/file.h"
#include "text/short_text.h"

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

/// Writes the progress line, then replaces ScheduleFile with the 40 bytes of
/// Table (see ReplaceScheduleFile).
void WriteScheduleFile(NativeHandle Console, const ShortText& ScheduleFile, const EventTable& Table,
                       const FileIdentity* EventFile = nullptr);

/// Replaces the file named ScheduleFile, or the file that symbolic links
/// there lead to, with Bytes so that it holds either its old bytes or all
/// the new ones at every moment, keeping its owner and permissions (see
/// ReplaceFileSafely). A name that stands for something other than a regular
/// file, or for the event file EventFile identifies, is never replaced. Any
/// failure ends the run with a runtime error.
void ReplaceScheduleFile(const ShortText& ScheduleFile, const ScheduleBytes& Bytes,
                         const FileIdentity* EventFile = nullptr);

#endif  // TARQUEL_SCHEDULE_EVENT_TABLE_H
