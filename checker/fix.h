// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_FIX_H
#define TARQUEL_CHECKER_FIX_H

// The fixer, which writes an event file with every fix of the near
// readings (checker/near.h) that has one meaning, and tells each change as
// a finding. A value: it touches no file or console, and allocates nothing.

#include <cstddef>
#include <string_view>

#include "checker/check.h"
#include "text/text_out.h"

/// Writes Bytes, an event file, to Fixed with every fix that has one
/// meaning made: on each line, the fixes of ReadNearAll, which the checker
/// names, all read on the line as it was (no fix is read on what another
/// made); a byte order mark removed; and UTF-16 whose characters are all 1
/// to 255 to 8-bit text. Every other byte stays as it is, the line ends
/// included, and so does all after a Ctrl-Z.
/// Each change is told to Changes as a note at its line and column in the
/// file as it was read, as "fixed: 'BEFORE' -> 'AFTER'". Returns the number
/// of changes.
std::size_t FixEventFile(std::string_view Bytes, TextWriter& Fixed, FindingSink& Changes);

#endif  // TARQUEL_CHECKER_FIX_H
