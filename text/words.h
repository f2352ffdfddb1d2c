// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TEXT_WORDS_H
#define TARQUEL_TEXT_WORDS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/short_text.h"

// Word and number helpers. A blank is the space character (0x20) and nothing
// else; a word is a run of non-blank bytes. Positions count from 1.

/// The ASCII letters' other case: A to Z for a to z, and back; every other
/// byte, those above 127 included, is its own.
[[nodiscard]] constexpr char UpperAscii(char Ch) { return Ch >= 'a' && Ch <= 'z' ? static_cast<char>(Ch - 32) : Ch; }
[[nodiscard]] constexpr char LowerAscii(char Ch) { return Ch >= 'A' && Ch <= 'Z' ? static_cast<char>(Ch + 32) : Ch; }

/// Turns a to z into A to Z in place; every other byte stays as it is.
void UpCaseChar(char& Ch);

/// Returns the position of the first byte of the N-th word found when S is
/// scanned from position Start, or 0 when there is no such word. The scan
/// starts between words, so a Start inside a word counts the rest of that
/// word as the first word found.
[[nodiscard]] std::uint8_t WordPosition(std::uint8_t Start, std::uint8_t N, const ShortText& S);

/// Returns words First to First + Count - 1 of S, with the blanks between
/// them, or an empty text when word First does not exist. The result is a
/// view of S's own bytes, so a text that dies at once is refused.
[[nodiscard]] std::string_view ExtractWords(const ShortText& S, std::uint8_t First, std::uint8_t Count);
std::string_view ExtractWords(ShortText&& S, std::uint8_t First, std::uint8_t Count) = delete;

/// Why a text is no number.
enum class NumberFault : std::uint8_t {
  None,
  Empty,                // nothing but blanks
  SignWithoutDigits,    // "+" or "-" and nothing after it
  DollarWithoutDigits,  // "$" and nothing after it
  NotADigit,            // a byte that is no decimal digit, at At
  NotAHexDigit,         // after "$", a byte that is no hexadecimal digit, at At
  TooLarge,             // all digits, but beyond 2^31 - 1 (decimal) or 32 bits (hexadecimal)
};

/// What ParseNumber finds in a text: its value, or why it is no number.
struct NumberReading {
  NumberFault Fault = NumberFault::None;
  std::size_t At = 0;      // for NotADigit and NotAHexDigit: where the first such byte stands, from 0
  std::int32_t Value = 0;  // when Fault is None
};

/// Reads Text by the rules of ParseNumber. A byte that is no digit is
/// reported before a value too large, wherever the two stand.
[[nodiscard]] NumberReading ReadNumber(std::string_view Text);

/// Parses Text as a signed 32-bit number: leading blanks, an optional "+" or
/// "-", then "$" and hexadecimal digits (any 32-bit pattern) or decimal digits
/// (at most 2^31 - 1), running to the end of Text. Returns false, leaving
/// Value alone, when Text breaks any of these rules.
[[nodiscard]] bool ParseNumber(std::string_view Text, std::int32_t& Value);

/// Returns the low 16 bits of the number S stands for, read as signed, or 0
/// when S is empty or not a number by the rules of ParseNumber.
[[nodiscard]] std::int16_t TextToNumber(std::string_view S);

#endif  // TARQUEL_TEXT_WORDS_H
