// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_LINE_CUTTER_H
#define TARQUEL_SCHEDULE_LINE_CUTTER_H

// The event file cut into lines: a line ends at a carriage return or at a
// line feed, a Ctrl-Z ends the file wherever it stands, and only the first
// 255 bytes of a line are kept. A line that starts with ";" is a comment; a
// comment or empty line is passed over, and every other line is an event
// line while fewer than ten have been taken.
//
// One loop cuts the lines for every program; what receives them is a type
// of the caller's (see CutLines), so the loop makes no call and no test for
// a receiver that it does not need.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "schedule/schedule_codec.h"
#include "text/short_text.h"

/// How a line ends.
enum class LineEnd : std::uint8_t { CarriageReturn, LineFeed, CtrlZ, EndOfFile };

/// What a line is to the reader.
enum class LineKind : std::uint8_t {
  Comment,     // its first byte is ";"
  Empty,       // it has no byte at all
  Event,       // an event line among the first ten, for slot Slot
  PassedOver,  // an event line after the tenth, passed over unchecked
};

/// One line as the reader has cut it. Lines count from 1, and a carriage
/// return with a line feed right after it ends one line, as either alone
/// does; the empty line the reader itself sees between the two is no line
/// here. Nor is the nothing after the last line end of a file. Number,
/// Offset and Length are kept only for a receiver that sees every line.
struct CutLine {
  std::uint64_t Number;   // from 1
  std::uint64_t Offset;   // where its first byte stands in the file, from 0
  std::uint64_t Length;   // all its bytes, not only the ones kept
  const ShortText& Head;  // its first 255 bytes, comments included
  LineEnd End;            // what ended it
  LineKind Kind;          // as the compiler treats it
  std::size_t Slot;       // for an Event line, its slot (1 to 10); else 0
};

/// What cutting has reached, carried from one block of bytes to the next so
/// that a file is read in blocks of any size.
struct LineCutter {
  std::size_t EventCount = 0;        // event lines taken so far
  ShortText Line{};                  // the first bytes of the line being read
  bool InComment = false;            // the line being read is a comment
  bool AtEnd = false;                // a Ctrl-Z, the physical end, or the receiver ended the file
  std::uint64_t LineNumber = 0;      // of the last line told
  std::uint64_t LineOffset = 0;      // where the line being read starts
  std::uint64_t LineLength = 0;      // the bytes of the line being read so far
  bool AfterCarriageReturn = false;  // the last line told ended at a carriage return
};

namespace line_cutting {

inline constexpr char CarriageReturn = '\r';
inline constexpr char LineFeed = '\n';
inline constexpr char CtrlZ = '\x1A';
inline constexpr char CommentMark = ';';
inline constexpr char NoBreak = '\0';  // the physical end of the file ends the line
inline constexpr std::size_t ChunkSize = 64;

constexpr bool IsLineBreak(char Ch) { return Ch == CarriageReturn || Ch == LineFeed || Ch == CtrlZ; }

/// One bit for each byte of the Span (at most 64) bytes at P that is at most
/// 0x1A, the first byte in the lowest bit. The bytes that end a line or the
/// file (carriage return, line feed, Ctrl-Z) all are, and text has few other
/// such bytes, so one unsigned comparison finds every candidate, and the
/// caller checks each.
inline std::uint64_t CandidateMask(const char* P, std::size_t Span) {
#if defined(__SSE2__)
  if (Span == ChunkSize) {
    const __m128i Highest = _mm_set1_epi8(CtrlZ);
    std::uint64_t Mask = 0;
    for (std::size_t Part = 0; Part < 4; ++Part) {
      const __m128i Bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P + 16 * Part));
      const int Bits = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(Bytes, Highest), Bytes));
      Mask |= std::uint64_t{static_cast<std::uint16_t>(Bits)} << (16 * Part);
    }
    return Mask;
  }
#endif
  std::uint64_t Mask = 0;
  for (std::size_t I = 0; I < Span; ++I) {
    if (static_cast<unsigned char>(P[I]) <= static_cast<unsigned char>(CtrlZ)) Mask |= std::uint64_t{1} << I;
  }
  return Mask;
}

/// The position of the lowest set bit of Mask, which is not 0.
inline unsigned LowestBit(std::uint64_t Mask) {
#if defined(__GNUC__)
  return static_cast<unsigned>(__builtin_ctzll(Mask));
#else
  unsigned Bit = 0;
  while ((Mask & 1U) == 0) {
    Mask >>= 1U;
    ++Bit;
  }
  return Bit;
#endif
}

constexpr LineEnd EndOf(char Break) {
  if (Break == CarriageReturn) return LineEnd::CarriageReturn;
  if (Break == LineFeed) return LineEnd::LineFeed;
  if (Break == CtrlZ) return LineEnd::CtrlZ;
  return LineEnd::EndOfFile;
}

/// Adds the bytes [From, To) to the line being read. A comment's bytes are
/// kept only for a receiver that sees every line.
template <bool EveryLine>
void AddToLine(LineCutter& Cutter, const char* From, const char* To) {
  if (From == To) return;
  if (Cutter.Line.Empty() && !Cutter.InComment && *From == CommentMark) Cutter.InComment = true;
  const std::string_view Bytes(From, static_cast<std::size_t>(To - From));
  if constexpr (EveryLine) {
    Cutter.LineLength += Bytes.size();
    Cutter.Line.Append(Bytes);
  } else if (!Cutter.InComment) {
    Cutter.Line.Append(Bytes);
  }
}

/// What the line just ended is. An Event line is counted: it takes the
/// next slot.
inline LineKind KindOf(LineCutter& Cutter) {
  if (Cutter.InComment) return LineKind::Comment;
  if (Cutter.Line.Empty()) return LineKind::Empty;
  if (Cutter.EventCount == MaxEvents) return LineKind::PassedOver;
  ++Cutter.EventCount;
  return LineKind::Event;
}

/// Tells Take of the line just ended, of kind Kind, at End.
template <typename Receiver>
void Tell(LineCutter& Cutter, LineKind Kind, LineEnd End, Receiver& Take) {
  const CutLine Line{.Number = Cutter.LineNumber,
                     .Offset = Cutter.LineOffset,
                     .Length = Cutter.LineLength,
                     .Head = Cutter.Line,
                     .End = End,
                     .Kind = Kind,
                     .Slot = Kind == LineKind::Event ? Cutter.EventCount : 0};
  if (!Take.TakeLine(Line)) Cutter.AtEnd = true;
}

/// Tells Take of the line just ended at Break (a carriage return, a line
/// feed, a Ctrl-Z, or NoBreak at the physical end) if it is one Take is to
/// be told of, and starts the next line empty.
template <typename Receiver>
void EndLine(LineCutter& Cutter, char Break, Receiver& Take) {
  const LineEnd End = EndOf(Break);
  if constexpr (Receiver::SeesEveryLine) {
    // The empty line between a carriage return and its line feed, and the
    // nothing after a file's last line end, are no lines.
    const bool NoLine = Cutter.LineLength == 0 &&
                        ((End == LineEnd::LineFeed && Cutter.AfterCarriageReturn) || End == LineEnd::EndOfFile);
    if (!NoLine) {
      ++Cutter.LineNumber;
      Tell(Cutter, KindOf(Cutter), End, Take);
    }
    Cutter.LineOffset += Cutter.LineLength + (End == LineEnd::EndOfFile ? 0 : 1);
    Cutter.LineLength = 0;
    Cutter.AfterCarriageReturn = End == LineEnd::CarriageReturn;
  } else {
    // Only the event lines are told, and an empty line is passed over
    // wherever it stands.
    if (const LineKind Kind = KindOf(Cutter); Kind == LineKind::Event) Tell(Cutter, Kind, End, Take);
  }
  Cutter.Line.Clear();
  Cutter.InComment = false;
}

}  // namespace line_cutting

/// Cuts the next Block of a file into lines and tells Take of them. Take is
/// of a type that has
///   static constexpr bool SeesEveryLine;
///     false: told only of the Event lines, and the cutting stops after the
///     tenth (only a Ctrl-Z is still looked for); true: told of every line,
///     with its number, place and length, to the end of the file;
///   bool TakeLine(const CutLine& Line);
///     false ends the file: nothing after that line is cut.
/// Once Cutter.AtEnd is set, the rest of the file is not looked at.
template <typename Receiver>
void CutLines(LineCutter& Cutter, std::string_view Block, Receiver& Take) {
  using namespace line_cutting;
  constexpr bool EveryLine = Receiver::SeesEveryLine;
  if (Cutter.AtEnd) return;
  const char* P = Block.data();
  const char* const End = P + Block.size();
  const char* LineStart = P;  // where the current line's bytes in Block start
  const auto Cutting = [&Cutter] { return EveryLine || Cutter.EventCount < MaxEvents; };
  while (P < End && Cutting()) {
    const std::size_t Span = std::min<std::size_t>(ChunkSize, static_cast<std::size_t>(End - P));
    for (std::uint64_t Mask = CandidateMask(P, Span); Mask != 0 && Cutting(); Mask &= Mask - 1) {
      const char* const Break = P + LowestBit(Mask);
      if (!IsLineBreak(*Break)) continue;
      AddToLine<EveryLine>(Cutter, LineStart, Break);
      LineStart = Break + 1;
      // A line feed right after a carriage return ends no line of its own,
      // so CR LF needs no case here.
      if (*Break == CtrlZ) Cutter.AtEnd = true;
      EndLine(Cutter, *Break, Take);
      if (Cutter.AtEnd) return;
    }
    P += Span;
  }
  if (Cutting()) {
    AddToLine<EveryLine>(Cutter, LineStart, End);  // the line goes on in the next block
  } else {
    // Ten events are taken: every further line is passed over unread, and
    // only a Ctrl-Z still counts.
    Cutter.AtEnd = std::memchr(LineStart, CtrlZ, static_cast<std::size_t>(End - LineStart)) != nullptr;
  }
}

/// Ends the file at its physical end: a last line that has no line end is
/// told too.
template <typename Receiver>
void FinishLines(LineCutter& Cutter, Receiver& Take) {
  if (Cutter.AtEnd) return;
  line_cutting::EndLine(Cutter, line_cutting::NoBreak, Take);
  Cutter.AtEnd = true;
}

#endif  // TARQUEL_SCHEDULE_LINE_CUTTER_H
