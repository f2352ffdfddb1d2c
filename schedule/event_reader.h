// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_EVENT_READER_H
#define TARQUEL_SCHEDULE_EVENT_READER_H

#include "schedule/event_compile.h"
#include "system/file.h"
#include "text/short_text.h"

/// Writes the progress line on the console, reads EventInput to its end
/// through the compiler (see EventCompiler), which hands each of the first
/// ten event lines to ParseEventLine, closes it and returns the table. A
/// faulty event line ends the run through FatalError; a read or close
/// failure ends it with a runtime error.
[[nodiscard]] CompiledEvents ReadEventFile(SystemFile& EventInput, const ShortText& EventFile);

#endif  // TARQUEL_SCHEDULE_EVENT_READER_H
