// SPDX-License-Identifier: MIT
#include "schedule/event_parser.h"

#include "app/fatal.h"

void ParseEventLine(const ShortText& Line, EventTable& Table, std::size_t EventCount) {
  const LineCheck Check = CheckEventLine(Line);
  if (Check.Fault != LineFault::None) FatalError(FaultMessage(Check));
  Table[EventCount - 1] = Check.Event;
}
