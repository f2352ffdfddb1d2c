// SPDX-License-Identifier: MIT
#ifndef TARQUEL_FUZZ_SIMPLE_NUMBER_H
#define TARQUEL_FUZZ_SIMPLE_NUMBER_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/words.h"

// A second reading of the number rules, written for plainness rather than
// speed, that the fuzz targets hold the program's parser against: blanks,
// an optional sign, then "$" and at most eight significant hexadecimal digits
// or at most 2^31 - 1 in decimal, and nothing after the digits.
inline std::optional<std::int32_t> SimpleNumber(std::string_view Text) {
  std::size_t I = 0;
  while (I < Text.size() && Text[I] == ' ') ++I;
  bool Negative = false;
  if (I < Text.size() && (Text[I] == '+' || Text[I] == '-')) Negative = Text[I++] == '-';
  const bool Hex = I < Text.size() && Text[I] == '$';
  if (Hex) ++I;
  std::string Digits(Text.substr(I));
  if (Digits.empty()) return std::nullopt;
  for (const char Ch : Digits) {
    const bool Decimal = Ch >= '0' && Ch <= '9';
    const bool HexLetter = (Ch >= 'a' && Ch <= 'f') || (Ch >= 'A' && Ch <= 'F');
    if (!Decimal && !(Hex && HexLetter)) return std::nullopt;
  }
  Digits.erase(0,
               Digits.find_first_not_of('0') == std::string::npos ? Digits.size() - 1 : Digits.find_first_not_of('0'));
  if (Digits.size() > (Hex ? 8U : 10U)) return std::nullopt;
  const unsigned long long Value = std::stoull(Digits, nullptr, Hex ? 16 : 10);
  if (!Hex && Value > 2147483647ULL) return std::nullopt;
  auto Bits = static_cast<std::uint32_t>(Value);
  if (Negative) Bits = ~Bits + 1U;
  return static_cast<std::int32_t>(Bits);
}

/// The same reading with the reason a text is no number: what is missing
/// after the blanks, the sign or the "$", else the first byte that is no
/// digit of the base, else a value too large.
inline NumberReading SimpleReading(std::string_view Text) {
  std::size_t I = Text.find_first_not_of(' ');
  if (I == std::string_view::npos) return {NumberFault::Empty};
  if (Text[I] == '+' || Text[I] == '-') ++I;
  if (I == Text.size()) return {NumberFault::SignWithoutDigits};
  const bool Hex = Text[I] == '$';
  if (Hex && ++I == Text.size()) return {NumberFault::DollarWithoutDigits};
  const std::size_t Bad = Text.find_first_not_of(Hex ? "0123456789abcdefABCDEF" : "0123456789", I);
  if (Bad != std::string_view::npos) return {Hex ? NumberFault::NotAHexDigit : NumberFault::NotADigit, Bad};
  const std::optional<std::int32_t> Value = SimpleNumber(Text);
  if (!Value) return {NumberFault::TooLarge};
  return {NumberFault::None, 0, *Value};
}

/// Whether two readings agree in what their contract promises: the fault,
/// the place of a bad byte, and the value of a number.
inline bool SameReading(const NumberReading& A, const NumberReading& B) {
  if (A.Fault != B.Fault) return false;
  if (A.Fault == NumberFault::NotADigit || A.Fault == NumberFault::NotAHexDigit) return A.At == B.At;
  return A.Fault != NumberFault::None || A.Value == B.Value;
}

#endif  // TARQUEL_FUZZ_SIMPLE_NUMBER_H
