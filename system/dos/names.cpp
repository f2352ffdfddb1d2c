// SPDX-License-Identifier: MIT
#include "system/dos/names.h"

#include <array>

#include "system/dos/dos_call.h"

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
  return CallDos(R) == 0 && (R.CX & 0x10U) != 0;
}
