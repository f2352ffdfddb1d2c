// SPDX-License-Identifier: MIT
#include "text/words.h"

namespace {

constexpr char Blank = ' ';

int HexDigitValue(char Ch) {
  if (Ch >= '0' && Ch <= '9') return Ch - '0';
  if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
  if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
  return -1;
}

}  // namespace

std::uint8_t WordPosition(std::uint8_t Start, std::uint8_t N, const ShortText& S) {
  const std::size_t Length = S.Length();
  if (Length == 0 || N == 0 || Start > Length) return 0;
  bool InWord = false;
  std::uint8_t Count = 0;
  for (std::size_t P = Start; P <= Length; ++P) {
    const bool IsBlank = S[P - 1] == Blank;
    if (!InWord && !IsBlank) {
      InWord = true;
      if (++Count == N) return static_cast<std::uint8_t>(P);
    } else if (InWord && IsBlank) {
      InWord = false;
    }
  }
  return 0;
}

ShortText ExtractWords(const ShortText& S, std::uint8_t First, std::uint8_t Count) {
  if (S.Empty()) return {};
  const std::uint8_t F = WordPosition(1, First, S);
  if (F == 0) return {};
  // The first byte of the word after the requested ones; the word at F
  // counts as the first of the Count + 1.
  const std::uint8_t X = WordPosition(F, static_cast<std::uint8_t>(Count + 1), S);
  std::size_t L = X != 0 ? X - 1U : S.Length();
  while (S[L - 1] == Blank) --L;  // stops at F, which is no blank
  return S.View().substr(F - 1U, L - F + 1U);
}

bool ParseNumber(std::string_view Text, std::int32_t& Value) {
  std::size_t P = 0;
  while (P < Text.size() && Text[P] == Blank) ++P;
  bool Negative = false;
  if (P < Text.size() && (Text[P] == '+' || Text[P] == '-')) {
    Negative = Text[P] == '-';
    ++P;
  }
  std::uint32_t Magnitude = 0;
  if (P < Text.size() && Text[P] == '$') {
    ++P;
    if (P == Text.size()) return false;
    for (; P < Text.size(); ++P) {
      const int Digit = HexDigitValue(Text[P]);
      if (Digit < 0 || Magnitude > 0x0FFFFFFFU) return false;
      Magnitude = Magnitude << 4U | static_cast<std::uint32_t>(Digit);
    }
  } else {
    if (P == Text.size()) return false;
    constexpr std::uint32_t Largest = 0x7FFFFFFFU;
    for (; P < Text.size(); ++P) {
      const char Ch = Text[P];
      if (Ch < '0' || Ch > '9') return false;
      const auto Digit = static_cast<std::uint32_t>(Ch - '0');
      if (Magnitude > (Largest - Digit) / 10U) return false;
      Magnitude = Magnitude * 10U + Digit;
    }
  }
  // Two's complement negation, so that -$1 and $FFFFFFFF are the same -1.
  if (Negative) Magnitude = 0U - Magnitude;
  Value = static_cast<std::int32_t>(Magnitude);
  return true;
}

std::int16_t TextToNumber(const ShortText& S) {
  std::int32_t Value = 0;
  if (!ParseNumber(S.View(), Value)) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(Value) & 0xFFFFU));
}
