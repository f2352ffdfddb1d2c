// SPDX-License-Identifier: MIT
#ifndef TARQUEL_VIEWER_SHOW_H
#define TARQUEL_VIEWER_SHOW_H

#include <span>

#include "schedule/schedule_codec.h"
#include "system/file.h"
#include "text/text_out.h"

// tarquel-show: prints what a schedule file holds, slot by slot, and never
// changes the file.

/// Puts why Fault makes the bytes no schedule: "slot 3 has state 12, ...".
/// REQUIRES: Fault.Kind is not None.
void PutScheduleFault(TextWriter& Out, const ScheduleFault& Fault);

/// Puts the table of the ten slots (number, HH:MM, errorlevel, filled or
/// empty) and a last line with the number of events.
/// REQUIRES: FindScheduleFault(Bytes) finds none.
void PutSchedule(TextWriter& Out, const ScheduleBytes& Bytes);

/// Runs tarquel-show with Arguments (after the program name), writing the
/// table to Output and a one-line error to ErrorOutput. Returns the exit status:
/// 0 for a good schedule, 1 for a file that cannot be read or is no
/// schedule, 2 for a faulty command line.
[[nodiscard]] int RunShow(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput);

#endif  // TARQUEL_VIEWER_SHOW_H
