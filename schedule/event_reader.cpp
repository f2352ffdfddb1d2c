// SPDX-License-Identifier: MIT
#include "schedule/event_reader.h"

#include <array>

#include "schedule/event_parser.h"
#include "schedule/fatal.h"
#include "schedule/transcript.h"

namespace {

constexpr std::string_view ReadingOperation = "reading event file";
constexpr std::string_view ClosingOperation = "closing event file";

/// ParseEventLine as this file's own step: the compile loop made for it is
/// then private to this file, and the compiler inlines it here, where it
/// runs once, as small as it was written (a DOS program has 64 KiB).
void ParseStep(const ShortText& Line, std::size_t EventCount, CompiledEvents& Into) {
  ParseEventLine(Line, EventCount, Into);
}

// The block lives in static storage: the compile path needs only a few KiB
// of stack, so a small stack limit (ulimit -s) cannot end the run.
std::array<char, ReadBlockSize> Block;

}  // namespace

CompiledEvents ReadEventFile(SystemFile& EventInput, const ShortText& EventFile) {
  WriteConsoleLine(ReadingLine);
  EventCompiler<ParseStep> Compiler;
  const int Failure = ReadBlocks(EventInput.Get(), Block, [&](std::string_view Bytes) {
    if (!Bytes.empty()) Compiler.Feed(Bytes);
    return !Bytes.empty() && !Compiler.Ended();
  });
  if (Failure != 0) RuntimeError(Failure, ReadingOperation, EventFile);
  // The last line, when no line end ends it, is checked before the file is
  // closed, as every other line is.
  const CompiledEvents& Events = Compiler.Finish();
  if (const int Error = EventInput.Close(); Error != 0) RuntimeError(Error, ClosingOperation, EventFile);
  return Events;
}
