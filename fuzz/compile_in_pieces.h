// SPDX-License-Identifier: MIT
#ifndef TARQUEL_FUZZ_COMPILE_IN_PIECES_H
#define TARQUEL_FUZZ_COMPILE_IN_PIECES_H

#include <cstddef>
#include <string_view>

#include "schedule/event_compile.h"

/// Feeds Bytes to the compiler in blocks of Piece bytes, as tarquel reads a
/// file, until it has ended, and returns what it compiled. Fed, when given,
/// is set to how many bytes were fed.
inline CompiledEvents CompileInPieces(std::string_view Bytes, std::size_t Piece, std::size_t* Fed = nullptr) {
  EventCompiler Compiler;
  std::size_t At = 0;
  for (; At < Bytes.size() && !Compiler.Ended(); At += Piece) Compiler.Feed(Bytes.substr(At, Piece));
  if (Fed != nullptr) *Fed = At < Bytes.size() ? At : Bytes.size();
  return Compiler.Finish();
}

inline bool SameCompiled(const CompiledEvents& A, const CompiledEvents& B) {
  return A.Table == B.Table && A.Events == B.Events && A.Faulty == B.Faulty && A.Message == B.Message;
}

#endif  // TARQUEL_FUZZ_COMPILE_IN_PIECES_H
