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
  EventTable Table{};
  std::size_t Events = 0;  // slots filled, from the first
  bool Faulty = false;
  ShortText Message{};  // when Faulty
};

/// Checks the event line Line, which takes slot Slot (from 1), and stores
/// its event there in Into; a faulty line sets Into.Faulty and its message
/// instead. The step every compile takes for an event line.
void TakeEventLine(const ShortText& Line, std::size_t Slot, CompiledEvents& Into);

/// How a compile takes an event line: TakeEventLine itself, which hands the
/// fault back, or a step over it that stops the run there (tarquel's
/// ParseEventLine).
using EventLineStep = void (*)(const ShortText& Line, std::size_t Slot, CompiledEvents& Into);

/// Compiles an event file fed to it in blocks of any size.
class EventCompiler {
 public:
  /// Starts with ten empty slots.
  explicit EventCompiler(EventLineStep Step = TakeEventLine);

  /// Takes the next Block of the file.
  void Feed(std::string_view Block);

  /// True once a Ctrl-Z or a faulty line has ended the file: later bytes
  /// change nothing. After ten events only a Ctrl-Z is still looked for.
  [[nodiscard]] bool Ended() const { return Cutter.AtEnd; }

  /// Ends the file at its physical end (a last line without a line end is
  /// taken too) and returns what it compiled to.
  [[nodiscard]] CompiledEvents Finish();

 private:
  struct Filling {
    static constexpr bool SeesEveryLine = false;
    CompiledEvents* Into;
    EventLineStep Step;
    bool TakeLine(const CutLine& Line);
  };
  CompiledEvents Result;
  LineCutter Cutter;
  Filling Take;
};

#endif  // TARQUEL_SCHEDULE_EVENT_COMPILE_H
