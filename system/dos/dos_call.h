// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_DOS_DOS_CALL_H
#define TARQUEL_SYSTEM_DOS_DOS_CALL_H

// The one way the DOS side calls the system: int 21h with the registers in
// a struct, the carry flag as the outcome. Every pointer of a .COM program
// is an offset in its one segment, which DS and ES hold.

#include <cstdint>

struct DosRegisters {
  std::uint16_t AX = 0;
  std::uint16_t BX = 0;
  std::uint16_t CX = 0;
  std::uint16_t DX = 0;
  std::uint16_t SI = 0;
  std::uint16_t DI = 0;
};

/// Calls int 21h with R and leaves the returned registers in R. Returns 0,
/// or the DOS error code (AX) when the call set the carry flag.
// The asm writes R, which cppcheck cannot see.
// cppcheck-suppress constParameter
inline int CallDos(DosRegisters& R) {
  bool Carry = false;
  asm volatile("int $0x21"
               : "=@ccc"(Carry), "+a"(R.AX), "+b"(R.BX), "+c"(R.CX), "+d"(R.DX), "+S"(R.SI), "+D"(R.DI)
               :
               : "memory", "cc");
  return Carry ? (R.AX == 0 ? 1 : R.AX) : 0;
}

/// The offset of a pointer in the program's segment, as DOS takes it.
inline std::uint16_t Offset(const void* Pointer) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(Pointer));
}

// The DOS error codes the layer returns itself.
inline constexpr int DosFileNotFound = 2;
inline constexpr int DosAccessDenied = 5;
inline constexpr int DosInvalidData = 13;
inline constexpr int DosFileExists = 80;
/// A layer-own number beside DOS's codes: a Ctrl-C or Ctrl-Break held while
/// a temporary file existed.
inline constexpr int BreakError = 995;

#endif  // TARQUEL_SYSTEM_DOS_DOS_CALL_H
