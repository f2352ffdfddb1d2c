// SPDX-License-Identifier: MIT
#include "system/output.h"

#include <array>

namespace {

// Where the console's line end is longer than "\n", text is written in
// pieces of at most this many bytes, each "\n" as the line end; on DOS the
// piece stands on the stack of the one 64 KiB segment.
#if defined(TARQUEL_DOS)
constexpr std::size_t LinePiece = 512;
#else
constexpr std::size_t LinePiece = 4096;
#endif

}  // namespace

int WriteLines(NativeHandle Handle, std::string_view Text) {
  // The line end is the platform's constant: true on one, false on another.
  // cppcheck-suppress knownConditionTrueFalse
  if constexpr (ConsoleLineEnd == "\n") {
    return WriteBytes(Handle, Text.data(), Text.size());
  } else {
    std::array<char, LinePiece> Piece{};
    std::size_t Used = 0;
    for (const char Ch : Text) {
      if (Ch == '\n') {
        for (const char End : ConsoleLineEnd) Piece[Used++] = End;
      } else {
        Piece[Used++] = Ch;
      }
      if (Used + ConsoleLineEnd.size() > Piece.size()) {
        if (const int Error = WriteBytes(Handle, Piece.data(), Used); Error != 0) return Error;
        Used = 0;
      }
    }
    return Used == 0 ? 0 : WriteBytes(Handle, Piece.data(), Used);
  }
}

void BufferedOutput::Put(std::string_view Text) {
  while (!Text.empty() && Error == 0) {
    if (Used == Room.size()) (void)Flush();
    const std::size_t Taken = Text.size() < Room.size() - Used ? Text.size() : Room.size() - Used;
    Text.copy(Room.data() + Used, Taken);
    Used += Taken;
    Text.remove_prefix(Taken);
  }
}

int BufferedOutput::Flush() {
  if (Error == 0 && Used != 0) Error = WriteLines(Target, {Room.data(), Used});
  Used = 0;
  return Error;
}
