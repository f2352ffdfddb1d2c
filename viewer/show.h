// SPDX-License-Identifier: MIT
#ifndef TARQUEL_VIEWER_SHOW_H
#define TARQUEL_VIEWER_SHOW_H

#include <optional>
#include <span>
#include <string>

#include "schedule/event_table.h"
#include "system/file.h"

// tarquel-show: prints what a schedule file holds, slot by slot, and never
// changes the file.

/// The first fault that makes Bytes no schedule Tarquel could have written:
/// a State that is neither 00 nor FF, a filled slot past 23:59, or an empty
/// slot whose Minutes is not FFFF. Empty when there is none.
[[nodiscard]] std::optional<std::string> ScheduleFault(const ScheduleBytes& Bytes);

/// The table of the ten slots (number, HH:MM, errorlevel, filled or empty)
/// and a last line with the number of events.
/// REQUIRES: ScheduleFault(Bytes) is empty.
[[nodiscard]] std::string ShowSchedule(const ScheduleBytes& Bytes);

/// Runs tarquel-show with Arguments (after the program name), writing the
/// table to Output and a one-line error to ErrorOutput. Returns the exit status:
/// 0 for a good schedule, 1 for a file that cannot be read or is no
/// schedule, 2 for a faulty command line.
[[nodiscard]] int RunShow(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput);

#endif  // TARQUEL_VIEWER_SHOW_H
