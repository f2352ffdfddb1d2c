// SPDX-License-Identifier: MIT
#include "schedule/event_reader.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/fatal.h"
#include "schedule/event_parser.h"

namespace {

constexpr std::string_view ReadingLine = "Reading your event file....";
constexpr std::string_view ReadingOperation = "reading event file";
constexpr std::string_view ClosingOperation = "closing event file";

constexpr char CarriageReturn = '\r';
constexpr char LineFeed = '\n';
constexpr char CtrlZ = '\x1A';
constexpr char CommentMark = ';';
constexpr char NoBreak = '\0';  // the physical end of the file ends the line

constexpr std::size_t BlockSize = std::size_t{128} * 1024;

constexpr bool IsLineBreak(char Ch) { return Ch == CarriageReturn || Ch == LineFeed || Ch == CtrlZ; }

constexpr std::size_t ChunkSize = 64;

/// One bit for each byte of the Span (at most 64) bytes at P that is at most
/// 0x1A, the first byte in the lowest bit. The bytes that end a line or the
/// file (carriage return, line feed, Ctrl-Z) all are, and text has few other
/// such bytes, so one unsigned comparison finds every candidate, and the
/// caller checks each.
std::uint64_t CandidateMask(const char* P, std::size_t Span) {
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

// With an observer the reader also keeps comments, the whole length of each
// line and the line numbers, and it parses nothing: the two functions below.

/// Adds Bytes of the line being read, for an observer.
void AddToObservedLine(EventReader& Reader, std::string_view Bytes) {
  Reader.LineLength += Bytes.size();
  Reader.Line.Append(Bytes);
}

/// Tells the observer of the line just ended at Break (a carriage return, a
/// line feed, a Ctrl-Z, or NoBreak at the physical end), and starts the next
/// one empty.
void EndObservedLine(EventReader& Reader, char Break) {
  LineEnd End = LineEnd::EndOfFile;
  if (Break == CarriageReturn) End = LineEnd::CarriageReturn;
  if (Break == LineFeed) End = LineEnd::LineFeed;
  if (Break == CtrlZ) End = LineEnd::CtrlZ;
  const bool Empty = Reader.LineLength == 0;
  const bool SecondHalfOfCrLf = Empty && End == LineEnd::LineFeed && Reader.AfterCarriageReturn;
  const bool LastLineEnded = Empty && End == LineEnd::EndOfFile;
  if (!SecondHalfOfCrLf && !LastLineEnded) {
    LineKind Kind = LineKind::PassedOver;
    if (Reader.InComment) {
      Kind = LineKind::Comment;
    } else if (Empty) {
      Kind = LineKind::Empty;
    } else if (Reader.EventCount < MaxEvents) {
      Kind = LineKind::Event;
      ++Reader.EventCount;
    }
    ++Reader.LineNumber;
    Reader.Observer->SeeLine({.Number = Reader.LineNumber,
                              .Offset = Reader.LineOffset,
                              .Length = Reader.LineLength,
                              .Head = Reader.Line,
                              .End = End,
                              .Kind = Kind,
                              .Slot = Kind == LineKind::Event ? Reader.EventCount : 0});
  }
  Reader.AfterCarriageReturn = End == LineEnd::CarriageReturn;
  Reader.LineOffset += Reader.LineLength + (End == LineEnd::EndOfFile ? 0 : 1);
  Reader.LineLength = 0;
  Reader.Line.Clear();
  Reader.InComment = false;
}

/// Adds the bytes [From, To) of the line being read. A line that starts
/// with ";" is a comment, and its bytes are kept nowhere but for an observer.
template <bool Observed>
void AddToLine(EventReader& Reader, const char* From, const char* To) {
  if (From == To) return;
  if (Reader.Line.Empty() && !Reader.InComment && *From == CommentMark) Reader.InComment = true;
  const std::string_view Bytes(From, static_cast<std::size_t>(To - From));
  if constexpr (Observed) {
    AddToObservedLine(Reader, Bytes);
  } else if (!Reader.InComment) {
    Reader.Line.Append(Bytes);
  }
}

/// Handles the line just ended at Break and starts the next one empty.
template <bool Observed>
void EndLine(EventReader& Reader, char Break) {
  if constexpr (Observed) {
    EndObservedLine(Reader, Break);
  } else {
    const ShortText& Line = Reader.Line;
    if (!Reader.InComment && !Line.Empty() && Reader.EventCount < MaxEvents) {
      ++Reader.EventCount;
      ParseEventLine(Line, *Reader.Table, Reader.EventCount);
    }
    Reader.Line.Clear();
    Reader.InComment = false;
  }
}

/// FeedEventBytes for the compiler (Observed false), which stops cutting
/// lines after ten events, or for an observer, which is told of every line.
/// The two are separate instances so that the compiler's loop carries no
/// test for an observer.
template <bool Observed>
void FeedLines(EventReader& Reader, std::string_view Block) {
  const char* P = Block.data();
  const char* const End = P + Block.size();
  const char* LineStart = P;  // where the current line's bytes in Block start
  const auto Cutting = [&Reader] { return Observed || Reader.EventCount < MaxEvents; };
  while (P < End && Cutting()) {
    const std::size_t Span = std::min<std::size_t>(ChunkSize, static_cast<std::size_t>(End - P));
    for (std::uint64_t Mask = CandidateMask(P, Span); Mask != 0 && Cutting(); Mask &= Mask - 1) {
      const char* const Break = P + __builtin_ctzll(Mask);
      if (!IsLineBreak(*Break)) continue;
      AddToLine<Observed>(Reader, LineStart, Break);
      LineStart = Break + 1;
      // A line feed right after a carriage return ends an empty line, which
      // is passed over, so CR LF needs no case of its own.
      Reader.AtEnd = *Break == CtrlZ;
      EndLine<Observed>(Reader, *Break);
      if (Reader.AtEnd) return;
    }
    P += Span;
  }
  if (Cutting()) {
    AddToLine<Observed>(Reader, LineStart, End);  // the line goes on in the next block
  } else {
    // Ten events are taken: every further line is passed over unread, and
    // only a Ctrl-Z still counts.
    Reader.AtEnd = std::memchr(LineStart, CtrlZ, static_cast<std::size_t>(End - LineStart)) != nullptr;
  }
}

}  // namespace

void FeedEventBytes(EventReader& Reader, std::string_view Block) {
  if (Reader.AtEnd) return;
  if (Reader.Observer != nullptr) {
    FeedLines<true>(Reader, Block);
  } else {
    FeedLines<false>(Reader, Block);
  }
}

void FinishEventBytes(EventReader& Reader) {
  if (Reader.AtEnd) return;
  if (Reader.Observer != nullptr) {
    EndLine<true>(Reader, NoBreak);
  } else {
    EndLine<false>(Reader, NoBreak);
  }
  Reader.AtEnd = true;
}

namespace {

// The block lives in static storage: the compile path needs only a few KiB
// of stack, so a small stack limit (ulimit -s) cannot end the run.
std::array<char, BlockSize> Block;

}  // namespace

std::size_t ReadEventFile(NativeHandle Console, SystemFile& EventInput, const ShortText& EventFile, EventTable& Table) {
  EventReader Reader{.Table = &Table};
  WriteConsoleLine(Console, ReadingLine);
  while (!Reader.AtEnd) {
    std::size_t Size = 0;
    if (const int Failure = ReadBytes(EventInput.Get(), Block, Size); Failure != 0) {
      RuntimeError(Failure, ReadingOperation, EventFile);
    }
    if (Size == 0) {
      FinishEventBytes(Reader);
    } else {
      FeedEventBytes(Reader, {Block.data(), Size});
    }
  }
  if (const int Failure = EventInput.Close(); Failure != 0) RuntimeError(Failure, ClosingOperation, EventFile);
  return Reader.EventCount;
}
