// SPDX-License-Identifier: MIT
#include "system/error_text.h"

#include <algorithm>
#include <cstdio>

std::string_view UnknownErrorReason(int ErrorNumber, std::span<char> Room) {
  const int Size = std::snprintf(Room.data(), Room.size(), "Unknown error %d", ErrorNumber);
  return {Room.data(), Size < 0 ? 0 : std::min(static_cast<std::size_t>(Size), Room.size() - 1)};
}
