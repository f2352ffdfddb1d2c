// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TOOL_COLOUR_H
#define TARQUEL_TOOL_COLOUR_H

// --color=auto|always|never, as the GNU tools take it.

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
/// TERM is set (but on Windows) and not "dumb", and not when NO_COLOR is
/// set and not empty. Turns on
/// what the colour needs (see TurnOnColour).
[[nodiscard]] bool UseColour(ColourChoice Choice, NativeHandle Handle);

#endif  // TARQUEL_TOOL_COLOUR_H
