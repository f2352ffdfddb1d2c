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
/// Layer-own numbers of a program that could not be started: an argument
/// that COMMAND.COM would read as more than text, one that a command tail
/// cannot pass as one word, and a tail longer than DOS passes. The first
/// is told with who would read it (the reader's number times 256) and
/// which word it is (up to 255) added (see UnsafeArgumentOf).
inline constexpr int UnsafeArgumentError = 996;
inline constexpr int BlankArgumentError = 997;
inline constexpr int LongCommandError = 998;

/// The parameter block of int 21h 4B00h: the environment's segment (0: the
/// caller's environment), the command tail and the two FCBs, each a far
/// address.
struct [[gnu::packed]] ExecBlock {
  std::uint16_t Environment;
  std::uint16_t TailOffset;
  std::uint16_t TailSegment;
  std::uint16_t Fcb1Offset;
  std::uint16_t Fcb1Segment;
  std::uint16_t Fcb2Offset;
  std::uint16_t Fcb2Segment;
};

/// The byte at Segment:Where, outside the program's own segment.
inline std::uint8_t FarByte(std::uint16_t Segment, std::uint16_t Where) {
  std::uint8_t Byte = 0;
  asm volatile("pushw %%es\n\tmovw %w[Segment], %%es\n\tmovb %%es:(%%bx), %0\n\tpopw %%es"
               : "=q"(Byte)
               : [Segment] "r"(Segment), "b"(Where)
               : "memory");
  return Byte;
}

/// A handler's far address.
struct FarAddress {
  std::uint16_t Offset = 0;
  std::uint16_t Segment = 0;
  friend bool operator==(const FarAddress&, const FarAddress&) = default;
};

/// Where interrupt vector Number points (int 21h 35h).
inline FarAddress InterruptVector(std::uint8_t Number) {
  FarAddress Vector;
  std::uint16_t AX = 0x3500U | Number;
  // ES must be DS again after the call: the string routines write through it.
  asm volatile("int $0x21\n\tmovw %%es, %0\n\tpushw %%ds\n\tpopw %%es"
               : "=r"(Vector.Segment), "+a"(AX), "=b"(Vector.Offset)
               :
               : "memory");
  return Vector;
}

/// Points interrupt vector Number at Handler (int 21h 25h, which takes
/// DS:DX: DS is swapped in and out around the call).
inline void SetInterruptVector(std::uint8_t Number, FarAddress Handler) {
  asm volatile("pushw %%ds\n\tmovw %w[Segment], %%ds\n\tint $0x21\n\tpopw %%ds"
               :
               : "a"(static_cast<std::uint16_t>(0x2500U | Number)), "d"(Handler.Offset), [Segment] "r"(Handler.Segment)
               : "memory");
}

/// The word at offset Where of the program's PSP, which starts its code
/// segment (CS), whatever segment DS holds.
inline std::uint16_t PspWord(std::uint16_t Where) {
  std::uint16_t Word = 0;
  asm("movw %%cs:(%%bx), %0" : "=r"(Word) : "b"(Where) : "memory");
  return Word;
}

/// The far address kept at offset Where of the PSP (an interrupt vector
/// DOS saved there).
inline FarAddress PspVector(std::uint16_t Where) {
  return {PspWord(Where), PspWord(static_cast<std::uint16_t>(Where + 2))};
}

/// The program's code segment, which starts with its PSP.
inline std::uint16_t CodeSegment() {
  std::uint16_t Segment = 0;
  asm("movw %%cs, %0" : "=r"(Segment));
  return Segment;
}

#endif  // TARQUEL_SYSTEM_DOS_DOS_CALL_H
