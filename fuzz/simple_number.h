// SPDX-License-Identifier: MIT
#ifndef TARQUEL_FUZZ_SIMPLE_NUMBER_H
#define TARQUEL_FUZZ_SIMPLE_NUMBER_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

#endif  // TARQUEL_FUZZ_SIMPLE_NUMBER_H
