// SPDX-License-Identifier: MIT
#include "system/dos/names.h"

#include <array>
#include <string_view>

#include "system/dos/dos_call.h"

// Asks DOS about a name and makes new ones. A file's identity is a hash of the full name DOS
// returns, so two spellings compare equal once DOS resolves them alike. Temporary names start from
// one seed, which each stem then advances for the next try.
int IdentityOfName(const char* Path, FileIdentity& Identity) {
  std::array<char, 128> Full{};
  DosRegisters R{.AX = 0x6000, .SI = Offset(Path), .DI = Offset(Full.data())};
  if (const int Error = CallDos(R); Error != 0) return Error;
  // FNV-1a over the name DOS gave.
  std::uint64_t Hash = 0xCBF29CE484222325U;
  for (std::size_t I = 0; I < Full.size() && Full[I] != '\0'; ++I) {
    Hash = (Hash ^ static_cast<unsigned char>(Full[I])) * 0x100000001B3U;
  }
  Identity = {static_cast<unsigned char>(Full[0]), Hash};
  return 0;
}

bool IsDirectoryName(const char* Path) {
  DosRegisters R{.AX = 0x4300, .DX = Offset(Path)};
  // A failed query, as for a missing name, counts as no directory.
  return CallDos(R) == 0 && (R.CX & 0x10U) != 0;
}

namespace {

/// The BIOS tick count, which changes 18.2 times a second.
std::uint16_t Ticks() {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): 0040:006C seen from segment 0.
  std::uint16_t Count = 0;
  asm volatile(
      "pushw %%es\n\t"
      "xorw %%ax, %%ax\n\t"
      "movw %%ax, %%es\n\t"
      "movw %%es:0x46C, %0\n\t"
      "popw %%es"
      : "=r"(Count)
      :
      : "ax", "memory");
  return Count;
}

}  // namespace

std::uint32_t TemporarySeed(const void* Salt) {
  // The 16 tick bits land in bits 8 to 23, all within the 24 that a stem shows.
  return (std::uint32_t{Ticks()} << 8U) ^ static_cast<std::uint32_t>(Offset(Salt));
}

TemporaryStem NextTemporaryStem(std::uint32_t& Seed) {
  constexpr std::string_view Digits = "0123456789ABCDEF";
  TemporaryStem Stem{'T', 'Q'};
  // Highest digit first: seed 0x12ABCDEF gives TQABCDEF, its top byte unseen.
  for (std::size_t I = 0; I < 6; ++I) Stem[2 + I] = Digits[(Seed >> (4U * (5U - I))) & 0xFU];
  // Wraps modulo 2^32; the low 24 bits take every value before repeating, so retries get distinct
  // stems.
  Seed = Seed * 1103515245U + 12345U;
  return Stem;
}
