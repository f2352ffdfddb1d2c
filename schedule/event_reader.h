// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_READER_H
#define TARQUEL_SCHEDULE_EVENT_READER_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "schedule/event_table.h"
#include "system/file.h"
#include "text/short_text.h"

// The event file is cut into lines: a line ends at a carriage return or at a
// line feed, a Ctrl-Z ends the file wherever it stands, and only the first
// 255 bytes of a line are kept. A line that starts with ";" is a comment; a
// comment or empty line is passed over, and every other line is an event
// line while fewer than ten have been taken.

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
/// here. Nor is the nothing after the last line end of a file.
struct CutLine {
  std::uint64_t Number;   // from 1
  std::uint64_t Offset;   // where its first byte stands in the file, from 0
  std::uint64_t Length;   // all its bytes, not only the ones kept
  const ShortText& Head;  // its first 255 bytes, comments included
  LineEnd End;            // what ended it
  LineKind Kind;          // as the compiler treats it
  std::size_t Slot;       // for an Event line, its slot (1 to 10); else 0
};

/// Told of every line the reader cuts, to the end of the file. The reader
/// stores no event for an observer: it is for SeeLine to judge an Event line,
/// with ParseEventLine and slot Slot, as the compiler's reader would.
class LineObserver {
 public:
  virtual void SeeLine(const CutLine& Line) = 0;

 protected:
  LineObserver() = default;
  ~LineObserver() = default;
  LineObserver(const LineObserver&) = default;
  LineObserver& operator=(const LineObserver&) = default;
};

/// What reading the event file has reached, carried from one block of bytes
/// to the next so that the file is read in fixed-size blocks.
///
/// The compiler leaves Observer null. When it is set, the reader cuts every
/// line to the end of the file and tells Observer of each, and it parses no
/// line itself: the observer judges each Event line, so that it can go on
/// after a faulty one.
struct EventReader {
  EventTable* Table;                 // where ParseEventLine stores the events
  LineObserver* Observer = nullptr;  // told of every line, or null
  std::size_t EventCount = 0;        // event lines taken so far
  ShortText Line{};                  // the first bytes of the line being read
  bool InComment = false;            // the line being read is a comment, kept only for an observer
  bool AtEnd = false;                // a Ctrl-Z or the physical end was reached
  // Kept only for an observer:
  std::uint64_t LineNumber = 0;      // of the last line told
  std::uint64_t LineOffset = 0;      // where the line being read starts
  std::uint64_t LineLength = 0;      // the bytes of the line being read so far
  bool AfterCarriageReturn = false;  // the last line told ended at a carriage return
};

/// Cuts the next Block of the file into lines and handles each whole one.
/// Once AtEnd is set, the rest of the file is not looked at.
void FeedEventBytes(EventReader& Reader, std::string_view Block);

/// Handles a last line that has no line end, at the physical end of the file.
void FinishEventBytes(EventReader& Reader);

/// Writes the progress line, reads EventInput to its end, compiling up to
/// ten events into Table, closes it and returns how many events were taken.
/// A faulty event line ends the run through FatalError; a read or close
/// failure ends it with a runtime error.
std::size_t ReadEventFile(NativeHandle Console, SystemFile& EventInput, const ShortText& EventFile, EventTable& Table);

#endif  // TARQUEL_SCHEDULE_EVENT_READER_H
