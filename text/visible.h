// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TEXT_VISIBLE_H
#define TARQUEL_TEXT_VISIBLE_H

#include <cstddef>
#include <span>
#include <string_view>

/// The most bytes ShowControlBytes writes for one byte of text.
inline constexpr std::size_t LongestEscape = 4;

/// Writes Text into Out with every control byte (below 0x20, and 0x7F) as an
/// escape, \t, \n and \r by name and the others as \xHH, so that a name
/// quoted in a one-line message cannot break the line; every other byte is
/// kept. Returns the part of Out used.
/// REQUIRES: Out holds LongestEscape * Text.size() bytes.
std::string_view ShowControlBytes(std::string_view Text, std::span<char> Out);

#endif  // TARQUEL_TEXT_VISIBLE_H
