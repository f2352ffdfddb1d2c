// SPDX-License-Identifier: MIT
#ifndef TARQUEL_VIEWER_SHOW_H
#define TARQUEL_VIEWER_SHOW_H

#include <span>

#include "system/file.h"
#include "viewer/schedule_view.h"

// tarquel-show: prints what a schedule file holds, slot by slot, and never
// changes the file.

/// Runs tarquel-show with Arguments (after the program name), writing the
/// table to Output and a one-line error to ErrorOutput. Returns the exit status:
/// 0 for a good schedule, 1 for a file that cannot be read or is no
/// schedule, 2 for a faulty command line.
[[nodiscard]] int RunShow(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput);

#endif  // TARQUEL_VIEWER_SHOW_H
