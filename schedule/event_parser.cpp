// SPDX-License-Identifier: MIT
#include "schedule/event_parser.h"

#include "schedule/fatal.h"

// Runs the shared TakeEventLine step, then turns a fault into a stop.
void ParseEventLine(const ShortText& Line, std::size_t EventCount, CompiledEvents& Into) {
  TakeEventLine(Line, EventCount, Into);
  if (Into.Faulty) FatalError(Into.Message);
}
