// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_COLOUR_TERMINAL_H
#define TARQUEL_SYSTEM_COLOUR_TERMINAL_H

// Whether an output handle is a terminal, and turning on the colour its
// escape sequences ask for.

#include "system/file.h"

/// True when Handle is a terminal (a console on Windows).
[[nodiscard]] bool IsTerminal(NativeHandle Handle);

/// Makes what goes to Handle show colour from ISO 6429 escape sequences
/// (on a Windows console, by turning on its virtual-terminal mode) and
/// returns true; false when Handle is a console that cannot show them. A
/// handle that is no terminal takes the sequences as bytes: true.
[[nodiscard]] bool TurnOnColour(NativeHandle Handle);

/// Whether a terminal that shows colour must be named by TERM: on POSIX a
/// terminal with TERM unset is not known to take escape sequences; a
/// Windows console sets no TERM.
#if defined(_WIN32)
inline constexpr bool ColourNeedsTerm = false;
#else
inline constexpr bool ColourNeedsTerm = true;
#endif

#endif  // TARQUEL_SYSTEM_COLOUR_TERMINAL_H
