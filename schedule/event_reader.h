// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_READER_H
#define TARQUEL_SCHEDULE_EVENT_READER_H

#include <cstddef>

#include "schedule/line_cutter.h"
#include "schedule/schedule_codec.h"
#include "system/file.h"
#include "text/short_text.h"

/// Writes the progress line, reads EventInput to its end (see CutLines),
/// handing each of the first ten event lines to ParseEventLine for its
/// slot of Table, closes it and returns how many events were taken. A
/// faulty event line ends the run through FatalError; a read or close
/// failure ends it with a runtime error.
std::size_t ReadEventFile(NativeHandle Console, SystemFile& EventInput, const ShortText& EventFile, EventTable& Table);

#endif  // TARQUEL_SCHEDULE_EVENT_READER_H
