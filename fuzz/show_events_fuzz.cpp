// SPDX-License-Identifier: MIT
// tarquel-show --events and --sorted over any 40 bytes, the rest of the
// input being the schedule's name. Where the viewer finds the bytes
// writable, the compiler's own path makes the printed event file into the
// same 40 bytes, fed whole or in small blocks; where it does not, the events
// the bytes hold make other bytes. The sorted list holds every event, in
// time order.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "schedule/event_compile.h"
#include "viewer/events.h"

namespace {

struct StringWriter final : TextWriter {
  void Put(std::string_view Piece) override { Text.append(Piece); }
  std::string Text;
};

/// What the compiler makes of Text fed in blocks of Piece bytes.
CompiledEvents Compile(std::string_view Text, std::size_t Piece) {
  EventCompiler Compiler;
  for (std::size_t At = 0; At < Text.size() && !Compiler.Ended(); At += Piece) Compiler.Feed(Text.substr(At, Piece));
  return Compiler.Finish();
}

/// The number of rows of a sorted list, which must not go back in time.
std::size_t SortedRows(std::string_view Listed) {
  std::size_t Rows = 0;
  std::string_view Last = "00:00";
  std::size_t Start = Listed.find('\n') + 1;  // past the heading
  for (std::size_t End = Listed.find('\n', Start); End != std::string_view::npos; End = Listed.find('\n', Start)) {
    const std::string_view Row = Listed.substr(Start, End - Start);
    Start = End + 1;
    if (Start == Listed.size()) break;  // the count line
    if (Row.size() != 18 || Row.substr(0, 5) < Last) std::abort();
    Last = Row.substr(0, 5);
    ++Rows;
  }
  return Rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size < ScheduleSize) return 0;
  ScheduleBytes Bytes{};
  for (std::size_t I = 0; I < ScheduleSize; ++I) Bytes[I] = Data[I];
  const std::string_view Name(reinterpret_cast<const char*>(Data + ScheduleSize), Size - ScheduleSize);
  if (FindScheduleFault(Bytes).Kind != ScheduleFaultKind::None) return 0;

  std::size_t Filled = 0;
  for (const EventSlot& Event : DecodeEventTable(Bytes)) Filled += Event.State == FilledState ? 1 : 0;

  if (FindEventFileFault(Bytes).Kind != EventFileFaultKind::None) {
    StringWriter Lines;
    PutEventLines(Lines, Bytes);
    const CompiledEvents Back = Compile(Lines.Text, 7);
    if (Back.Faulty || EncodeEventTable(Back.Table) == Bytes) std::abort();
  } else {
    StringWriter File;
    PutEventFile(File, Name, Bytes);
    for (const std::size_t Piece : {File.Text.size() + 1, std::size_t{3}}) {
      const CompiledEvents Back = Compile(File.Text, Piece);
      if (Back.Faulty || Back.Events != Filled || EncodeEventTable(Back.Table) != Bytes) std::abort();
    }
  }

  StringWriter Sorted;
  PutSortedEvents(Sorted, Bytes);
  if (SortedRows(Sorted.Text) != Filled) std::abort();
  return 0;
}
