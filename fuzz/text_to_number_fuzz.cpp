// SPDX-License-Identifier: MIT
// ReadNumber, ParseNumber and TextToNumber against the plain second reading
// of the rules: the same value, or the same reason for no number.

#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz/require.h"
#include "fuzz/simple_number.h"
#include "text/words.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const std::string_view Bytes(reinterpret_cast<const char*>(Data), Size);
  const NumberReading Expected = SimpleReading(Bytes);
  Require(SameReading(ReadNumber(Bytes), Expected));

  // A value that no faulty text may leave changed.
  constexpr std::int32_t Untouched = -0x5A5A5A5B;
  std::int32_t Value = Untouched;
  const bool Valid = ParseNumber(Bytes, Value);
  Require(Valid == (Expected.Fault == NumberFault::None));
  Require(Value == (Valid ? Expected.Value : Untouched));

  const ShortText Text = Bytes;  // the first 255 bytes
  const std::optional<std::int32_t> Number = SimpleNumber(Text.View());
  const auto Low16 =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(Number.value_or(0))));
  Require(TextToNumber(Text) == Low16);
  return 0;
}
