// SPDX-License-Identifier: MIT
#include "system/error_text.h"

#include <algorithm>
#include <array>
#include <cstring>

// Builds the fallback text for an error number by collecting its decimal digits last first, then
// copying them reversed behind a fixed prefix.
std::string_view UnknownErrorReason(int ErrorNumber, std::span<char> Room) {
  constexpr std::string_view Unknown = "Unknown error ";
  // The digits of any int, last first, and its sign.
  std::array<char, 12> Digits{};
  std::size_t Count = 0;
  auto Magnitude = static_cast<unsigned>(ErrorNumber);
  // Negating as unsigned is defined even for the lowest int: -2147483648 gives 2147483648, which
  // no int can hold.
  if (ErrorNumber < 0) Magnitude = 0U - Magnitude;
  do {
    Digits[Count++] = static_cast<char>('0' + Magnitude % 10U);
    Magnitude /= 10U;
  } while (Magnitude != 0);
  if (ErrorNumber < 0) Digits[Count++] = '-';
  if (Room.size() < Unknown.size() + Count) return Unknown;
  std::memcpy(Room.data(), Unknown.data(), Unknown.size());
  std::reverse_copy(Digits.begin(), Digits.begin() + static_cast<std::ptrdiff_t>(Count), Room.data() + Unknown.size());
  return {Room.data(), Unknown.size() + Count};
}
