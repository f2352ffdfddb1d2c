// SPDX-License-Identifier: MIT
// The compiler over any bytes: the first byte picks the size of the blocks
// the rest is fed in. The outcome must not depend on where blocks end, must
// match a plain model of the line rules, never holds more than ten events,
// and is settled once the compiler says it has ended: the bytes fed by then
// compile to the same outcome on their own.

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "fuzz/compile_in_pieces.h"
#include "fuzz/require.h"
#include "schedule/event_compile.h"
#include "schedule/line_check.h"

namespace {

/// The line rules read plainly: CR or LF ends a line, Ctrl-Z ends the file,
/// 255 bytes of a line count, lines that are empty or start with ";" are
/// passed over, and the first faulty event line ends the file.
CompiledEvents Model(std::string_view Bytes) {
  CompiledEvents Result;
  ClearEventTable(Result.Table);
  const std::string_view Text = Bytes.substr(0, Bytes.find('\x1A'));
  std::size_t Taken = 0;
  std::size_t Start = 0;
  while (Start <= Text.size() && Taken < MaxEvents) {
    std::size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) End = Text.size();
    const ShortText Line = Text.substr(Start, std::min<std::size_t>(End - Start, 255));
    Start = End + 1;
    if (Line.Empty() || Line[0] == ';') continue;
    ++Taken;
    const LineCheck Check = CheckEventLine(Line);
    if (Check.Fault != LineFault::None) {
      Result.Faulty = true;
      Result.Message = FaultMessage(Check);
      break;
    }
    Result.Table[Taken - 1] = Check.Event;
    Result.Events = Taken;
  }
  return Result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::size_t Piece = 1 + Data[0] % 97;
  const std::string_view Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const CompiledEvents Whole = CompileInPieces(Bytes, Bytes.size() + 1);
  Require(Whole.Events <= MaxEvents && Whole.Faulty == !Whole.Message.Empty());
  std::size_t Fed = 0;
  Require(SameCompiled(Whole, CompileInPieces(Bytes, Piece, &Fed)));
  Require(SameCompiled(Whole, Model(Bytes)));
  if (Fed < Bytes.size()) Require(SameCompiled(Whole, CompileInPieces(Bytes.substr(0, Fed), Fed + 1)));
  return 0;
}
