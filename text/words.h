// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TEXT_WORDS_H
#define TARQUEL_TEXT_WORDS_H

#include <cstdint>
#include <string_view>

#include "text/short_text.h"

// Word and number helpers. A blank is the space character (0x20) and nothing
// else; a word is a run of non-blank bytes. Positions count from 1.

/// Returns the position of the first byte of the N-th word found when S is
/// scanned from position Start, or 0 when there is no such word. The scan
/// starts between words, so a Start inside a word counts the rest of that
/// word as the first word found.
[[nodiscard]] std::uint8_t WordPosition(std::uint8_t Start, std::uint8_t N, const ShortText& S);

/// Returns words First to First + Count - 1 of S, with the blanks between
/// them, or an empty text when word First does not exist.
[[nodiscard]] ShortText ExtractWords(const ShortText& S, std::uint8_t First, std::uint8_t Count);

/// Parses Text as a signed 32-bit number: leading blanks, an optional "+" or
/// "-", then "$" and hexadecimal digits (any 32-bit pattern) or decimal digits
/// (at most 2^31 - 1), running to the end of Text. Returns false, leaving
/// Value alone, when Text breaks any of these rules.
[[nodiscard]] bool ParseNumber(std::string_view Text, std::int32_t& Value);

/// Returns the low 16 bits of the number S stands for, read as signed, or 0
/// when S is empty or not a number by the rules of ParseNumber.
[[nodiscard]] std::int16_t TextToNumber(const ShortText& S);

#endif  // TARQUEL_TEXT_WORDS_H
