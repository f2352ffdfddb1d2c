// SPDX-License-Identifier: MIT
// The reader over any bytes: the first byte picks the size of the blocks the
// rest is fed in. The outcome must not depend on where blocks end, must
// match a plain model of the line rules, and never holds more than ten events.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/fatal.h"
#include "fuzz/compile_in_pieces.h"
#include "schedule/event_parser.h"
#include "schedule/event_reader.h"

namespace {

using Outcome = Compiled;  // what the model gives is compared field by field

/// The line rules read plainly: CR or LF ends a line, Ctrl-Z ends the file,
/// 255 bytes of a line count, and lines that are empty or start with ";" are
/// passed over.
Outcome Model(std::string_view Bytes) {
  Outcome Result;
  ClearEventTable(Result.Table);
  const std::string_view Text = Bytes.substr(0, Bytes.find('\x1A'));
  std::size_t Start = 0;
  while (Start <= Text.size() && Result.Count < MaxEvents) {
    std::size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) End = Text.size();
    const std::string_view Line = Text.substr(Start, std::min<std::size_t>(End - Start, 255));
    Start = End + 1;
    if (Line.empty() || Line[0] == ';') continue;
    ++Result.Count;
    try {
      ParseEventLine(Line, Result.Table, Result.Count);
    } catch (const FatalStop& Stop) {
      Result.Message = Stop.Message.View();
      break;
    }
  }
  return Result;
}

bool Same(const Outcome& A, const Outcome& B) {
  return A.Count == B.Count && A.Message == B.Message && A.Table == B.Table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  if (Size == 0) return 0;
  const std::size_t Piece = 1 + Data[0] % 97;
  const std::string_view Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
  const Outcome Whole = CompileInPieces(Bytes, Bytes.size() + 1);
  if (Whole.Count > MaxEvents) std::abort();
  if (!Same(Whole, CompileInPieces(Bytes, Piece))) std::abort();
  if (!Same(Whole, Model(Bytes))) std::abort();
  return 0;
}
