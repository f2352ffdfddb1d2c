// SPDX-License-Identifier: MIT
#include "system/error_text.h"

#include <algorithm>
#include <charconv>

std::string_view UnknownErrorReason(int ErrorNumber, std::span<char> Room) {
  constexpr std::string_view Head = "Unknown error ";
  if (Room.size() < Head.size()) return {};
  std::copy(Head.begin(), Head.end(), Room.begin());
  const auto [End, Fault] = std::to_chars(Room.data() + Head.size(), Room.data() + Room.size(), ErrorNumber);
  return {Room.data(), Fault == std::errc{} ? static_cast<std::size_t>(End - Room.data()) : Head.size()};
}
