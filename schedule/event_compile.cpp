// SPDX-License-Identifier: MIT
#include "schedule/event_compile.h"

void TakeEventLine(const ShortText& Line, std::size_t Slot, CompiledEvents& Into) {
  const LineCheck Check = CheckEventLine(Line);
  if (Check.Fault != LineFault::None) {
    Into.Faulty = true;
    Into.Message = FaultMessage(Check);
    return;
  }
  // Slots count from 1, so Slot 1 lands in Table[0]; a Slot of 0 would index before the table.
  Into.Table[Slot - 1] = Check.Event;
  Into.Events = Slot;
}

EventCompiler::EventCompiler(EventLineStep Step) : Take{&Result, Step} { ClearEventTable(Result.Table); }

bool EventCompiler::Filling::TakeLine(const CutLine& Line) {
  Step(Line.Head, Line.Slot, *Into);
  // False after a fault ends the file for the cutter, so no later line can replace the first
  // message.
  return !Into->Faulty;
}

void EventCompiler::Feed(std::string_view Block) { CutLines(Cutter, Block, Take); }

CompiledEvents EventCompiler::Finish() {
  FinishLines(Cutter, Take);
  return Result;
}
