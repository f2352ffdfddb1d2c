#include "schedule/event_reader.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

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

constexpr std::size_t BlockSize = std::size_t{128} * 1024;

constexpr bool IsLineBreak(char Ch) { return Ch == CarriageReturn || Ch == LineFeed || Ch == CtrlZ; }

/// True when some byte of Word equals the byte that Pattern repeats.
constexpr bool HasByte(std::uint64_t Word, std::uint64_t Pattern) {
  constexpr std::uint64_t Ones = 0x0101010101010101ULL;
  constexpr std::uint64_t Highs = 0x8080808080808080ULL;
  const std::uint64_t Zeroed = Word ^ Pattern;
  return ((Zeroed - Ones) & ~Zeroed & Highs) != 0;
}

/// Returns the first carriage return, line feed or Ctrl-Z in [P, End), or
/// End. Eight bytes are tested at a time, since most bytes are none of them.
const char* FindLineBreak(const char* P, const char* End) {
  constexpr std::uint64_t Ones = 0x0101010101010101ULL;
  while (End - P >= 8) {
    std::uint64_t Word = 0;
    std::memcpy(&Word, P, sizeof Word);
    if (HasByte(Word, Ones * CarriageReturn) || HasByte(Word, Ones * LineFeed) || HasByte(Word, Ones * CtrlZ)) break;
    P += 8;
  }
  while (P < End && !IsLineBreak(*P)) ++P;
  return P;
}

/// Handles the line just ended and starts the next one empty.
void EndLine(EventReader& Reader) {
  const ShortText& Line = Reader.Line;
  if (!Line.Empty() && Line[0] != CommentMark && Reader.EventCount < MaxEvents) {
    ++Reader.EventCount;
    ParseEventLine(Line, *Reader.Table, Reader.EventCount);
  }
  Reader.Line.Clear();
}

}  // namespace

void FeedEventBytes(EventReader& Reader, std::string_view Block) {
  const char* P = Block.data();
  const char* const End = P + Block.size();
  while (P < End && !Reader.AtEnd) {
    if (Reader.EventCount == MaxEvents) {
      // Every further line is passed over unread; only a Ctrl-Z still counts.
      Reader.AtEnd = std::memchr(P, CtrlZ, static_cast<std::size_t>(End - P)) != nullptr;
      return;
    }
    const char* const Break = FindLineBreak(P, End);
    Reader.Line.Append({P, static_cast<std::size_t>(Break - P)});
    if (Break == End) return;  // the line goes on in the next block
    // A line feed right after a carriage return ends an empty line, which
    // is passed over, so CR LF needs no case of its own.
    if (*Break == CtrlZ) Reader.AtEnd = true;
    EndLine(Reader);
    P = Break + 1;
  }
}

void FinishEventBytes(EventReader& Reader) {
  if (Reader.AtEnd) return;
  EndLine(Reader);
  Reader.AtEnd = true;
}

std::size_t ReadEventFile(int ConsoleFd, FileDescriptor& EventInput, const ShortText& EventFile,
                          EventTable& Table) {
  EventReader Reader{.Table = &Table};
  WriteConsoleLine(ConsoleFd, ReadingLine);
  std::array<char, BlockSize> Block;  // NOLINT(cppcoreguidelines-pro-type-member-init): filled by read
  while (!Reader.AtEnd) {
    const ssize_t Size = ::read(EventInput.Get(), Block.data(), Block.size());
    if (Size < 0) {
      if (errno == EINTR) continue;
      RuntimeError(errno, ReadingOperation, EventFile);
    }
    if (Size == 0) {
      FinishEventBytes(Reader);
    } else {
      FeedEventBytes(Reader, {Block.data(), static_cast<std::size_t>(Size)});
    }
  }
  if (const int Failure = EventInput.Close(); Failure != 0) RuntimeError(Failure, ClosingOperation, EventFile);
  return Reader.EventCount;
}
