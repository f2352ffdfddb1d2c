// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_PARSER_H
#define TARQUEL_SCHEDULE_EVENT_PARSER_H

#include <cstddef>

#include "schedule/event_compile.h"
#include "text/short_text.h"

/// tarquel's step for an event line (see EventLineStep): checks Line, "time
/// level [remarks]", and stores its event at slot EventCount of Into's table
/// (counting from 1), as TakeEventLine does. A faulty line ends the run
/// through FatalError with the missing-errorlevel, errorlevel or
/// invalid-time message (see CheckEventLine); the level is checked before
/// the time.
/// REQUIRES: 1 <= EventCount <= MaxEvents. No other slot is changed.
void ParseEventLine(const ShortText& Line, std::size_t EventCount, CompiledEvents& Into);

#endif  // TARQUEL_SCHEDULE_EVENT_PARSER_H
