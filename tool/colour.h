// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TOOL_COLOUR_H
#define TARQUEL_TOOL_COLOUR_H

// --color=auto|always|never, as the GNU tools take it, and the escape
// sequences of the colours: those GCC gives its diagnostics.

#include <cstdint>
#include <string_view>

#include "system/file.h"

enum class ColourChoice : std::uint8_t { Auto, Always, Never };

/// What ReadColourOption made of an argument.
enum class ColourOption : std::uint8_t { NotOne, Taken, BadValue };

/// Reads Argument when it is --color or --colour, alone (always) or with
/// "=auto", "=always" or "=never", into Choice.
[[nodiscard]] ColourOption ReadColourOption(std::string_view Argument, ColourChoice& Choice);

/// The problem of a --color argument with another value.
inline constexpr std::string_view BadColourValue = "--color takes auto, always or never";

/// Whether what goes to Handle is coloured: never with Never; with Always
/// wherever the escape sequences can show (on Windows, not on a console
/// without its virtual-terminal mode); with Auto only at a terminal whose
/// TERM is not "dumb", and not when NO_COLOR is set and not empty. Turns on
/// what the colour needs (see TurnOnColour).
[[nodiscard]] bool UseColour(ColourChoice Choice, NativeHandle Handle);

/// The escape sequences, each followed by "erase to the end of the line" as
/// GCC writes them, so that a line that wraps keeps no colour at its end.
namespace Sgr {
inline constexpr std::string_view Bold = "\x1b[01m\x1b[K";
inline constexpr std::string_view Error = "\x1b[01;31m\x1b[K";    // bold red
inline constexpr std::string_view Warning = "\x1b[01;35m\x1b[K";  // bold magenta
inline constexpr std::string_view Note = "\x1b[01;36m\x1b[K";     // bold cyan
inline constexpr std::string_view Reset = "\x1b[m\x1b[K";
}  // namespace Sgr

#endif  // TARQUEL_TOOL_COLOUR_H
