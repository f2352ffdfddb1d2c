// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TEXT_SHORT_TEXT_H
#define TARQUEL_TEXT_SHORT_TEXT_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

/// A text of at most 255 bytes, held in place without heap allocation.
/// Any assignment or join that would be longer keeps the first 255 bytes.
/// The bytes are always followed by a NUL, so CStr() can be handed to the
/// system as a path; the text itself may hold any byte, NUL included.
class ShortText {
 public:
  static constexpr std::size_t MaxLength = 255;

  constexpr ShortText() { Bytes[0] = '\0'; }
  // Implicit on purpose: any text (a literal, a view, a string) becomes a
  // ShortText under the same cutting rule.
  // clang-format off
  template <typename Text>
    requires(std::is_convertible_v<const Text&, std::string_view> && !std::is_same_v<Text, ShortText>)
  // cppcheck-suppress noExplicitConstructor
  constexpr ShortText(const Text& From) {  // NOLINT(google-explicit-constructor)
    Append(std::string_view(From));
  }
  // clang-format on

  [[nodiscard]] constexpr std::size_t Length() const { return Size; }
  [[nodiscard]] constexpr bool Empty() const { return Size == 0; }
  [[nodiscard]] constexpr std::size_t Room() const { return MaxLength - Size; }
  [[nodiscard]] constexpr std::string_view View() const { return {Bytes.data(), Size}; }
  constexpr operator std::string_view() const { return View(); }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] constexpr const char* CStr() const { return Bytes.data(); }

  /// REQUIRES: Index < Length(). Counts from 0.
  [[nodiscard]] constexpr char operator[](std::size_t Index) const { return Bytes[Index]; }
  [[nodiscard]] constexpr char& operator[](std::size_t Index) { return Bytes[Index]; }

  /// Appends as much of Text as fits and returns how many bytes were taken.
  constexpr std::size_t Append(std::string_view Text) {
    const std::size_t Taken = std::min(Text.size(), Room());
    std::char_traits<char>::copy(Bytes.data() + Size, Text.data(), Taken);
    Size = static_cast<std::uint8_t>(Size + Taken);
    Bytes[Size] = '\0';
    return Taken;
  }

  constexpr void Clear() {
    Size = 0;
    Bytes[0] = '\0';
  }

  constexpr ShortText& operator+=(std::string_view Text) {
    Append(Text);
    return *this;
  }

  friend constexpr ShortText operator+(ShortText Left, std::string_view Right) {
    Left.Append(Right);
    return Left;
  }

  friend constexpr bool operator==(const ShortText& Left, const ShortText& Right) {
    return Left.View() == Right.View();
  }

 private:
  // Only the bytes up to the NUL after the text are ever read, so the rest
  // is not cleared: a ShortText is made for every line of a file.
  std::array<char, MaxLength + 1> Bytes;  // NOLINT(cppcoreguidelines-pro-type-member-init)
  std::uint8_t Size = 0;
};

/// Text without the UTF-8 character that a cut at its end split: a lead byte
/// at the end with fewer continuation bytes after it than it announces goes,
/// with those. Any other byte stays, UTF-8 or not.
constexpr std::string_view WithoutSplitCharacter(std::string_view Text) {
  std::size_t Tail = 0;  // the continuation bytes (10xxxxxx) at the end
  while (Tail < 3 && Tail < Text.size() &&
         (static_cast<unsigned char>(Text[Text.size() - 1 - Tail]) & 0xC0U) == 0x80U) {
    ++Tail;
  }
  if (Tail == Text.size()) return Text;
  const auto Lead = static_cast<unsigned char>(Text[Text.size() - 1 - Tail]);
  const std::size_t Announced = (Lead & 0xE0U) == 0xC0U   ? 1
                                : (Lead & 0xF0U) == 0xE0U ? 2
                                : (Lead & 0xF8U) == 0xF0U ? 3
                                                          : 0;
  return Tail < Announced ? Text.substr(0, Text.size() - 1 - Tail) : Text;
}

#endif  // TARQUEL_TEXT_SHORT_TEXT_H
