// SPDX-License-Identifier: MIT
#include "system/arguments.h"

#include <array>
#include <cstdint>

namespace {

// The command tail in the PSP: its length at 80h, at most 126 bytes from
// 81h, ended by a carriage return. The arguments are its words, split at
// spaces and tabs, each ended by a NUL in a copy.
constexpr std::uintptr_t TailLength = 0x80;
constexpr std::size_t LongestTail = 126;

std::array<char, LongestTail + 1> Words;
std::array<const char*, LongestTail / 2 + 1> Starts;
std::size_t Count = 0;
bool Split = false;

}  // namespace

// The tail is split once, at the first call: the PSP's 80h is also the
// default disk transfer area, which a later find-first call overwrites.
std::span<const char* const> ProgramArguments(int, char**) {
  if (Split) return {Starts.data(), Count};
  Split = true;
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the PSP is at offset 0 of the segment.
  const auto* Tail = reinterpret_cast<const volatile unsigned char*>(TailLength);
  std::size_t Length = Tail[0];
  if (Length > LongestTail) Length = LongestTail;
  bool InWord = false;
  for (std::size_t I = 0; I < Length; ++I) {
    const char Ch = static_cast<char>(Tail[1 + I]);
    if (Ch == '\r') {
      Words[I] = '\0';
      break;
    }
    if (Ch == ' ' || Ch == '\t') {
      Words[I] = '\0';
      InWord = false;
    } else {
      Words[I] = Ch;
      if (!InWord) Starts[Count++] = &Words[I];
      InWord = true;
    }
  }
  Words[Length] = '\0';
  return {Starts.data(), Count};
}
