// SPDX-License-Identifier: MIT
#include "schedule/event_compile.h"

EventCompiler::EventCompiler() { ClearEventTable(Result.Table); }

bool EventCompiler::Filling::TakeLine(const CutLine& Line) {
  const LineCheck Check = CheckEventLine(Line.Head);
  if (Check.Fault != LineFault::None) {
    Into->Faulty = true;
    Into->Message = FaultMessage(Check);
    return false;
  }
  Into->Table[Line.Slot - 1] = Check.Event;
  Into->Events = Line.Slot;
  return true;
}

void EventCompiler::Feed(std::string_view Block) { CutLines(Cutter, Block, Take); }

CompiledEvents EventCompiler::Finish() {
  FinishLines(Cutter, Take);
  return Result;
}
