// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_PARSER_H
#define TARQUEL_SCHEDULE_EVENT_PARSER_H

#include <cstddef>

#include "schedule/line_check.h"
#include "schedule/schedule_codec.h"
#include "text/short_text.h"

/// Checks one event line, "time level [remarks]", and stores its event at
/// slot EventCount of Table (counting from 1). A faulty line ends the run
/// through FatalError with the missing-errorlevel, errorlevel or
/// invalid-time message (see CheckEventLine); the level is checked before
/// the time.
/// REQUIRES: 1 <= EventCount <= MaxEvents. No other slot is changed.
void ParseEventLine(const ShortText& Line, EventTable& Table, std::size_t EventCount);

#endif  // TARQUEL_SCHEDULE_EVENT_PARSER_H
