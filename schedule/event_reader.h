#ifndef TARQUEL_SCHEDULE_EVENT_READER_H
#define TARQUEL_SCHEDULE_EVENT_READER_H

#include <cstddef>
#include <string_view>

#include "schedule/event_table.h"
#include "system/file.h"
#include "text/short_text.h"

// The event file is cut into lines: a line ends at a carriage return or at a
// line feed, a Ctrl-Z ends the file wherever it stands, and only the first
// 255 bytes of a line are kept. A line that starts with ";" is a comment; a
// comment or empty line is passed over, and every other line is an event
// line while fewer than ten have been taken.

/// What reading the event file has reached, carried from one block of bytes
/// to the next so that the file is read in fixed-size blocks.
struct EventReader {
  EventTable* Table;           // where ParseEventLine stores the events
  std::size_t EventCount = 0;  // event lines taken so far
  ShortText Line{};            // the first bytes of the line being read
  bool InComment = false;      // the line being read is a comment, kept nowhere
  bool AtEnd = false;          // a Ctrl-Z or the physical end was reached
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
