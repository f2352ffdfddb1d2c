// SPDX-License-Identifier: MIT
#include "schedule/event_reader.h"

#include <array>

#include "app/fatal.h"
#include "schedule/event_parser.h"

namespace {

constexpr std::string_view ReadingLine = "Reading your event file....";
constexpr std::string_view ReadingOperation = "reading event file";
constexpr std::string_view ClosingOperation = "closing event file";

/// Hands each event line to ParseEventLine, which stores it or ends the run.
struct EventParsing {
  static constexpr bool SeesEveryLine = false;
  EventTable* Table;
  bool TakeLine(const CutLine& Line) {
    ParseEventLine(Line.Head, *Table, Line.Slot);
    return true;
  }
};

// The block lives in static storage: the compile path needs only a few KiB
// of stack, so a small stack limit (ulimit -s) cannot end the run.
std::array<char, ReadBlockSize> Block;

}  // namespace

std::size_t ReadEventFile(NativeHandle Console, SystemFile& EventInput, const ShortText& EventFile, EventTable& Table) {
  WriteConsoleLine(Console, ReadingLine);
  LineCutter Cutter;
  EventParsing Take{&Table};
  const int Failure = ReadBlocks(EventInput.Get(), Block, [&](std::string_view Bytes) {
    if (Bytes.empty()) {
      FinishLines(Cutter, Take);
    } else {
      CutLines(Cutter, Bytes, Take);
    }
    return !Cutter.AtEnd;
  });
  if (Failure != 0) RuntimeError(Failure, ReadingOperation, EventFile);
  if (const int Error = EventInput.Close(); Error != 0) RuntimeError(Error, ClosingOperation, EventFile);
  return Cutter.EventCount;
}
