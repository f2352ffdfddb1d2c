// SPDX-License-Identifier: MIT
#include "text/text_out.h"

#include <charconv>

// Formats numbers, hexadecimal digits, clock times and counts and hands them to a TextWriter piece
// by piece, with decimal digits built in a small buffer on the stack.
void PutNumber(TextWriter& Out, std::uint64_t Value, std::size_t Width, char Fill) {
  std::array<char, 20> Digits{};
  const std::to_chars_result Written = std::to_chars(Digits.data(), Digits.data() + Digits.size(), Value);
  const auto Size = static_cast<std::size_t>(Written.ptr - Digits.data());
  for (std::size_t Pad = Size; Pad < Width; ++Pad) Out.Put({&Fill, 1});
  Out.Put({Digits.data(), Size});
}

void PutHex(TextWriter& Out, std::uint32_t Value, std::size_t Digits) {
  constexpr std::string_view HexDigits = "0123456789ABCDEF";
  for (std::size_t Shift = Digits * 4; Shift != 0;) {
    // Stepping down before the shift sends the highest digit first: 0x9B with two digits gives 9
    // at shift 4, then B at shift 0.
    Shift -= 4;
    Out.Put(HexDigits.substr((Value >> Shift) & 0xFU, 1));
  }
}

void PutClockTime(TextWriter& Out, std::uint64_t Hour, std::uint64_t Minute, std::size_t HourWidth) {
  PutNumber(Out, Hour, HourWidth, '0');
  Out.Put(":");
  PutNumber(Out, Minute, 2, '0');
}

void PutCount(TextWriter& Out, std::uint64_t Count, std::string_view One, std::string_view Many) {
  PutNumber(Out, Count);
  Out.Put(" ");
  Out.Put(Count == 1 ? One : Many);
}
