// SPDX-License-Identifier: MIT
#include "system/windows/wide.h"

#include <windows.h>

#include <cstring>

namespace {

// The name as given, before GetFullPathNameW makes it absolute. Only one
// name is turned at a time.
WideName Given;

}  // namespace

bool WideName::Append(std::wstring_view Text) {
  // One unit stays free for the NUL, so at most 32767 units fit. A text that does not fit leaves
  // the name as it was.
  if (Size + Text.size() >= Chars.size()) return false;
  std::wmemcpy(Chars.data() + Size, Text.data(), Text.size());
  Size += Text.size();
  Chars[Size] = L'\0';
  return true;
}

int WideFromUtf8(std::string_view Utf8, WideName& Out) {
  Out.Size = 0;
  Out.Chars[0] = L'\0';
  if (Utf8.empty()) return 0;
  // The limit counts UTF-8 bytes. UTF-16 takes no more units than UTF-8 takes bytes, so a text
  // that passes here has room below.
  if (Utf8.size() >= Out.Chars.size()) return ERROR_FILENAME_EXCED_RANGE;
  const int Units = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, Utf8.data(), static_cast<int>(Utf8.size()),
                                          Out.Chars.data(), static_cast<int>(Out.Chars.size() - 1));
  if (Units <= 0) return static_cast<int>(::GetLastError());
  Out.Size = static_cast<std::size_t>(Units);
  Out.Chars[Out.Size] = L'\0';
  return 0;
}

int LongPath(const char* Path, WideName& Out) {
  if (const int Error = WideFromUtf8(Path, Given); Error != 0) return Error;
  if (Given.Size == 0) return ERROR_PATH_NOT_FOUND;
  // Room for "\\?\UNC\" in front of what GetFullPathNameW gives.
  constexpr std::size_t Front = 8;
  const DWORD Room = static_cast<DWORD>(Out.Chars.size() - Front);
  const DWORD Length = ::GetFullPathNameW(Given.CStr(), Room, Out.Chars.data() + Front, nullptr);
  if (Length == 0) return static_cast<int>(::GetLastError());
  // On success the length leaves out the NUL; when the buffer is too small it is the size needed,
  // NUL included. One test thus finds each path that did not fit.
  if (Length >= Room) return ERROR_FILENAME_EXCED_RANGE;
  const std::wstring_view Full(Out.Chars.data() + Front, Length);
  std::wstring_view Head;
  std::size_t Skip = 0;
  if (Full.starts_with(LR"(\\?\)") || Full.starts_with(LR"(\\.\)")) {
    Head = L"";
  } else if (Full.starts_with(LR"(\\)")) {
    Head = LR"(\\?\UNC\)";
    Skip = 2;
  } else {
    Head = LR"(\\?\)";
  }
  const std::size_t Kept = Length - Skip;
  // The path moves within one buffer and can overlap itself, hence memmove: 'C:\a' goes from place
  // 8 to 4, and '\\srv\x' drops its two backslashes and goes from 10 to 8.
  std::wmemmove(Out.Chars.data() + Head.size(), Full.data() + Skip, Kept);
  std::wmemcpy(Out.Chars.data(), Head.data(), Head.size());
  Out.Size = Head.size() + Kept;
  Out.Chars[Out.Size] = L'\0';
  return 0;
}
