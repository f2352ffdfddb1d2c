// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_COMPILE_H
#define TARQUEL_SCHEDULE_EVENT_COMPILE_H

// The one path from an event file's bytes to its table, which tarquel, the
// page, the fuzz targets and the tests all run: the line cutter hands each of
// the first ten event lines to a step that checks it and stores its event.
// Whether a faulty line stops the run or is handed back is the step's, and
// so the choice of whoever runs the path.

#include <cstddef>
#include <string_view>

#include "schedule/line_check.h"
#include "schedule/line_cutter.h"
#include "schedule/schedule_codec.h"
#include "text/short_text.h"

/// What compiling an event file gives: the table, or the message of the
/// first faulty event line, which tarquel prints after "Error: ".
struct CompiledEvents {
  EventTable Table{};      // the compiler starts it with ClearEventTable
  std::size_t Events = 0;  // slots filled, from the first
  bool Faulty = false;
  ShortText Message{};  // when Faulty
};

/// Checks the event line Line, which takes slot Slot (from 1), and stores
/// its event there in Into; a faulty line sets Into.Faulty and its message
/// instead. The step every compile takes for an event line.
inline void TakeEventLine(const ShortText& Line, std::size_t Slot, CompiledEvents& Into) {
  const LineCheck Check = CheckEventLine(Line);
  if (Check.Fault != LineFault::None) {
    Into.Faulty = true;
    Into.Message = FaultMessage(Check);
    return;
  }
  Into.Table[Slot - 1] = Check.Event;
  Into.Events = Slot;
}

/// How a compile takes an event line: TakeEventLine itself, which hands the
/// fault back, or a step over it that stops the run there (tarquel's
/// ParseEventLine).
using EventLineStep = void (*)(const ShortText& Line, std::size_t Slot, CompiledEvents& Into);

/// Compiles an event file fed to it in blocks of any size, taking each event
/// line with Step. The whole path is inline, so that each program's one use
/// of it costs no more than the loop itself (a DOS program has 64 KiB).
template <EventLineStep Step = TakeEventLine>
class EventCompiler {
 public:
  /// Starts with ten empty slots.
  EventCompiler() { ClearEventTable(Result.Table); }

  /// Takes the next Block of the file.
  void Feed(std::string_view Block) { CutLines(Cutter, Block, Take); }

  /// True once a Ctrl-Z or a faulty line has ended the file: later bytes
  /// change nothing. After ten events only a Ctrl-Z is still looked for.
  [[nodiscard]] bool Ended() const { return Cutter.AtEnd; }

  /// Ends the file at its physical end (a last line without a line end is
  /// taken too) and returns what it compiled to, which lives as long as the
  /// compiler.
  [[nodiscard]] const CompiledEvents& Finish() {
    FinishLines(Cutter, Take);
    return Result;
  }

 private:
  struct Filling {
    static constexpr bool SeesEveryLine = false;
    CompiledEvents* Into;
    bool TakeLine(const CutLine& Line) {
      Step(Line.Head, Line.Slot, *Into);
      return !Into->Faulty;
    }
  };
  CompiledEvents Result;
  LineCutter Cutter;
  Filling Take{&Result};
};

#endif  // TARQUEL_SCHEDULE_EVENT_COMPILE_H
