// SPDX-License-Identifier: MIT
// TextToNumber and ParseNumber against the plain second reading of the rules.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/simple_number.h"
#include "text/words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const ShortText Text = std::string_view(reinterpret_cast<const char*>(Data), Size);
  const std::optional<std::int32_t> Expected = SimpleNumber(Text.View());

  std::int32_t Value = 0;
  const bool Valid = ParseNumber(Text.View(), Value);
  if (Valid != Expected.has_value()) std::abort();
  if (Valid && Value != *Expected) std::abort();

  const auto Low16 =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(Expected.value_or(0))));
  if (TextToNumber(Text) != Low16) std::abort();
  return 0;
}
