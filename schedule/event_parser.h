// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_PARSER_H
#define TARQUEL_SCHEDULE_EVENT_PARSER_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "schedule/event_table.h"
#include "text/short_text.h"

/// The three messages of a faulty event line: the first as it stands, the
/// others followed by the word concerned and "'".
inline constexpr std::string_view MissingLevelMessage = "Missing errorlevel speficification in one of your events.";
inline constexpr std::string_view BadLevelMessage = "Can't make sense of errorlevel '";
inline constexpr std::string_view BadTimeMessage = "Invalid time format '";

/// The limits of a time word: at most five bytes, hours 0 to 23, minutes 0
/// to 59.
inline constexpr std::size_t LongestTime = 5;
inline constexpr std::int32_t LastHour = 23;
inline constexpr std::int32_t LastMinute = 59;

/// Checks one event line, "time level [remarks]", and stores its event at
/// slot EventCount of Table (counting from 1). A faulty line ends the run
/// through FatalError with the missing-errorlevel, errorlevel or
/// invalid-time message; the level is checked before the time.
/// REQUIRES: 1 <= EventCount <= MaxEvents. No other slot is changed.
void ParseEventLine(const ShortText& Line, EventTable& Table, std::size_t EventCount);

#endif  // TARQUEL_SCHEDULE_EVENT_PARSER_H
