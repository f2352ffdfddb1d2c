// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_PARSER_H
#define TARQUEL_SCHEDULE_EVENT_PARSER_H

#include <cstddef>
#include <string_view>

#include "schedule/event_table.h"
#include "text/short_text.h"

/// The three messages of a faulty event line: the first as it stands, the
/// others followed by the word concerned and "'".
inline constexpr std::string_view MissingLevelMessage = "Missing errorlevel speficification in one of your events.";
inline constexpr std::string_view BadLevelMessage = "Can't make sense of errorlevel '";
inline constexpr std::string_view BadTimeMessage = "Invalid time format '";

/// Checks one event line, "time level [remarks]", and stores its event at
/// slot EventCount of Table (counting from 1). A faulty line ends the run
/// through FatalError with the missing-errorlevel, errorlevel or
/// invalid-time message; the level is checked before the time.
/// REQUIRES: 1 <= EventCount <= MaxEvents. No other slot is changed.
void ParseEventLine(const ShortText& Line, EventTable& Table, std::size_t EventCount);

#endif  // TARQUEL_SCHEDULE_EVENT_PARSER_H
