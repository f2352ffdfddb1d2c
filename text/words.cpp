// SPDX-License-Identifier: MIT
#include "text/words.h"

namespace {

// Finds words by byte position and reads signed 32-bit numbers from text. ExtractWords calls
// WordPosition twice, for the first wanted word and for the one after the last, and cuts between
// them. ReadNumber does the parsing and names the fault; ParseNumber reduces that to yes or no,
// and TextToNumber narrows the value.
constexpr char Blank = ' ';

int HexDigitValue(char Ch) {
  if (Ch >= '0' && Ch <= '9') return Ch - '0';
  if (Ch >= 'A' && Ch <= 'F') return Ch - 'A' + 10;
  if (Ch >= 'a' && Ch <= 'f') return Ch - 'a' + 10;
  return -1;
}

}  // namespace

void UpCaseChar(char& Ch) { Ch = UpperAscii(Ch); }

std::uint8_t WordPosition(std::uint8_t Start, std::uint8_t N, const ShortText& S) {
  const std::size_t Length = S.Length();
  if (Length == 0 || N == 0 || Start > Length) return 0;
  bool InWord = false;
  std::uint8_t Count = 0;
  // P is wider than the positions returned: at Length 255 an 8-bit P would wrap to 0 and the loop
  // would never end.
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

std::string_view ExtractWords(const ShortText& S, std::uint8_t First, std::uint8_t Count) {
  if (S.Empty()) return {};
  const std::uint8_t F = WordPosition(1, First, S);
  if (F == 0) return {};
  // The first byte of the word after the requested ones; the word at F
  // counts as the first of the Count + 1.
  const std::uint8_t X = WordPosition(F, static_cast<std::uint8_t>(Count + 1), S);
  // For word 1 of "7:30  12", F is 1 and X is 7, so L starts at 6 and is trimmed to 4. X is 0 when
  // no word follows, and the cut then runs to the end.
  std::size_t L = X != 0 ? X - 1U : S.Length();
  while (S[L - 1] == Blank) --L;  // stops at F, which is no blank
  return S.View().substr(F - 1U, L - F + 1U);
}

NumberReading ReadNumber(std::string_view Text) {
  std::size_t P = 0;
  while (P < Text.size() && Text[P] == Blank) ++P;
  if (P == Text.size()) return {NumberFault::Empty};
  bool Negative = false;
  if (Text[P] == '+' || Text[P] == '-') {
    Negative = Text[P] == '-';
    if (++P == Text.size()) return {NumberFault::SignWithoutDigits};
  }
  const bool Hexadecimal = Text[P] == '$';
  if (Hexadecimal && ++P == Text.size()) return {NumberFault::DollarWithoutDigits};
  const unsigned Base = Hexadecimal ? 16U : 10U;
  // Decimal stays at or below 2^31 - 1; hexadecimal may set any of 32 bits.
  const std::uint64_t Largest = Hexadecimal ? 0xFFFFFFFFU : 0x7FFFFFFFU;
  std::uint64_t Magnitude = 0;
  bool TooLarge = false;
  for (std::size_t I = P; I < Text.size(); ++I) {
    const int Digit = HexDigitValue(Text[I]);
    if (Digit < 0 || Digit >= static_cast<int>(Base)) {
      return {Hexadecimal ? NumberFault::NotAHexDigit : NumberFault::NotADigit, I};
    }
    // Building stops once past Largest, so Magnitude cannot overflow 64 bits however long the
    // text. The loop still checks the remaining bytes: "99999999999x" gives NotADigit at 11.
    if (!TooLarge) {
      Magnitude = Magnitude * Base + static_cast<std::uint64_t>(Digit);
      TooLarge = Magnitude > Largest;
    }
  }
  if (TooLarge) return {NumberFault::TooLarge};
  // Two's complement negation, so that -$1 and $FFFFFFFF are the same -1.
  auto Bits = static_cast<std::uint32_t>(Magnitude);
  if (Negative) Bits = 0U - Bits;
  return {NumberFault::None, 0, static_cast<std::int32_t>(Bits)};
}

bool ParseNumber(std::string_view Text, std::int32_t& Value) {
  const NumberReading Reading = ReadNumber(Text);
  if (Reading.Fault != NumberFault::None) return false;
  Value = Reading.Value;
  return true;
}

std::int16_t TextToNumber(std::string_view S) {
  std::int32_t Value = 0;
  if (!ParseNumber(S, Value)) return 0;
  // 65536 also gives 0, so only ParseNumber tells a valid number from a bad text.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(Value) & 0xFFFFU));
}
