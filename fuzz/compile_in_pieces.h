// SPDX-License-Identifier: MIT
#ifndef TARQUEL_FUZZ_COMPILE_IN_PIECES_H
#define TARQUEL_FUZZ_COMPILE_IN_PIECES_H

#include <cstddef>
#include <string>
#include <string_view>

#include "app/fatal.h"
#include "schedule/event_reader.h"

/// What the compiler's own path makes of a whole event file.
struct Compiled {
  EventTable Table{};
  std::size_t Count = 0;  // event lines taken, the faulty one included
  std::string Message;    // the first fault's message; empty when accepted
};

/// Feeds Bytes to the compiler's reader in blocks of Piece bytes, as the
/// compiler reads a file, and stops at the first faulty line.
inline Compiled CompileInPieces(std::string_view Bytes, std::size_t Piece) {
  Compiled Result;
  ClearEventTable(Result.Table);
  EventReader Reader{.Table = &Result.Table};
  try {
    for (std::size_t At = 0; At < Bytes.size() && !Reader.AtEnd; At += Piece) {
      FeedEventBytes(Reader, Bytes.substr(At, Piece));
    }
    FinishEventBytes(Reader);
  } catch (const FatalStop& Stop) {
    Result.Message = Stop.Message.View();
  }
  Result.Count = Reader.EventCount;
  return Result;
}

#endif  // TARQUEL_FUZZ_COMPILE_IN_PIECES_H
