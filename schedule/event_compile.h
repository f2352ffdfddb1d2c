// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_COMPILE_H
#define TARQUEL_SCHEDULE_EVENT_COMPILE_H

#include <string_view>

#include "schedule/line_check.h"
#include "schedule/line_cutter.h"
#include "schedule/schedule_codec.h"
#include "text/short_text.h"

/// What compiling an event file gives: the table, or the message of the
/// first faulty event line, which the compiler prints after "Error: ".
struct CompiledEvents {
  EventTable Table{};
  std::size_t Events = 0;
  bool Faulty = false;
  ShortText Message{};  // when Faulty
};

/// Compiles an event file fed to it in blocks of any size, as tarquel
/// compiles it, without files or console: for a page, a fuzz target or a
/// test.
class EventCompiler {
 public:
  EventCompiler();

  /// Takes the next Block of the file.
  void Feed(std::string_view Block);

  /// True once a Ctrl-Z or a faulty line has ended the file: later bytes
  /// change nothing. After ten events only a Ctrl-Z is still looked for.
  [[nodiscard]] bool Ended() const { return Cutter.AtEnd; }

  /// Ends the file and returns what it compiled to.
  [[nodiscard]] CompiledEvents Finish();

 private:
  struct Filling {
    static constexpr bool SeesEveryLine = false;
    CompiledEvents* Into;
    bool TakeLine(const CutLine& Line);
  };
  CompiledEvents Result;
  LineCutter Cutter;
  Filling Take{&Result};
};

#endif  // TARQUEL_SCHEDULE_EVENT_COMPILE_H
