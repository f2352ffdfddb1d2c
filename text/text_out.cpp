// SPDX-License-Identifier: MIT
#include "text/text_out.h"

#include <charconv>

void PutNumber(TextWriter& Out, std::uint64_t Value, std::size_t Width, char Fill) {
  std::array<char, 20> Digits{};
  const std::to_chars_result Written = std::to_chars(Digits.data(), Digits.data() + Digits.size(), Value);
  const auto Size = static_cast<std::size_t>(Written.ptr - Digits.data());
  for (std::size_t Pad = Size; Pad < Width; ++Pad) Out.Put({&Fill, 1});
  Out.Put({Digits.data(), Size});
}

void PutCount(TextWriter& Out, std::uint64_t Count, std::string_view One, std::string_view Many) {
  PutNumber(Out, Count);
  Out.Put(" ");
  Out.Put(Count == 1 ? One : Many);
}
