// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_WINDOWS_WIDE_H
#define TARQUEL_SYSTEM_WINDOWS_WIDE_H

// The Windows side's own helpers: UTF-8 texts from above the layer become
// UTF-16 names for the ...W calls.

#include <array>
#include <cstddef>
#include <string_view>

/// The longest path the ...W calls take in the \\?\ form, in UTF-16 units.
inline constexpr std::size_t LongPathRoom = 32768;

/// A NUL-terminated UTF-16 name of at most LongPathRoom - 1 units.
struct WideName {
  std::array<wchar_t, LongPathRoom> Chars;
  std::size_t Size = 0;
  [[nodiscard]] const wchar_t* CStr() const { return Chars.data(); }
  [[nodiscard]] std::wstring_view View() const { return {Chars.data(), Size}; }
  /// Appends Text; false when it would not fit.
  [[nodiscard]] bool Append(std::wstring_view Text);
};

/// Sets Out to the UTF-16 form of the UTF-8 text Utf8. Returns 0, or
/// ERROR_NO_UNICODE_TRANSLATION for bytes that are no UTF-8, or
/// ERROR_FILENAME_EXCED_RANGE for a name too long.
[[nodiscard]] int WideFromUtf8(std::string_view Utf8, WideName& Out);

/// Sets Out to the absolute \\?\ form of the UTF-8 Path (\\?\UNC\ for a
/// network path), which the ...W calls take past 260 characters. A device
/// name such as CON keeps its \\.\ form. Returns 0 or the error number.
[[nodiscard]] int LongPath(const char* Path, WideName& Out);

/// True when Name, as LongPath gave it, is in the \\.\ device namespace: a
/// device, or a disk file named past the rules that Win32 names follow
/// (device names, trailing dots and blanks). Neither is a file the programs
/// read or replace.
[[nodiscard]] inline bool IsDeviceNamespace(const WideName& Name) { return Name.View().starts_with(LR"(\\.\)"); }

#endif  // TARQUEL_SYSTEM_WINDOWS_WIDE_H
