// SPDX-License-Identifier: MIT
// What the compiler and libstdc++'s header-only parts call and no C library
// provides here: the memory and string routines, 64-bit shifts and division and the
// registration of static destructors (the library's hook for a failed check
// is system/library_hooks.cpp). Every pointer is an offset in the program's one segment, and
// DS = ES, so the string instructions serve.

#include <cstddef>
#include <cstdint>

#include "system/process.h"

extern "C" {

void* memcpy(void* To, const void* From, std::size_t Size) {
  void* Dest = To;
  asm volatile("rep movsb" : "+D"(Dest), "+S"(From), "+c"(Size) : : "memory");
  return To;
}

void* memmove(void* To, const void* From, std::size_t Size) {
  if (To <= From || static_cast<const char*>(From) + Size <= static_cast<char*>(To)) return memcpy(To, From, Size);
  // Overlapping with the target above the source: copy from the end down.
  void* Dest = static_cast<char*>(To) + Size - 1;
  const void* Source = static_cast<const char*>(From) + Size - 1;
  asm volatile("std\n\trep movsb\n\tcld" : "+D"(Dest), "+S"(Source), "+c"(Size) : : "memory");
  return To;
}

void* memset(void* To, int Value, std::size_t Size) {
  void* Dest = To;
  asm volatile("rep stosb" : "+D"(Dest), "+c"(Size) : "a"(Value) : "memory");
  return To;
}

int memcmp(const void* Left, const void* Right, std::size_t Size) {
  const auto* L = static_cast<const unsigned char*>(Left);
  const auto* R = static_cast<const unsigned char*>(Right);
  for (std::size_t I = 0; I < Size; ++I) {
    if (L[I] != R[I]) return L[I] < R[I] ? -1 : 1;
  }
  return 0;
}

void* memchr(const void* Bytes, int Value, std::size_t Size) {
  const auto* P = static_cast<const unsigned char*>(Bytes);
  for (std::size_t I = 0; I < Size; ++I) {
    if (P[I] == static_cast<unsigned char>(Value)) return const_cast<unsigned char*>(P + I);
  }
  return nullptr;
}

std::size_t strlen(const char* Text) {
  std::size_t Size = 0;
  while (Text[Size] != '\0') ++Size;
  return Size;
}
}

// 64-bit shifts by a count known only at run time, which -Oz calls rather
// than inlines: the value in EDX:EAX and the count in ECX, as -mregparm=3
// passes them, shifted with the 386's double shifts, which take the count
// modulo 32, so that 32 to 63 first move one half. Written in assembly, as
// C++ shifts of 64 bits might compile to these very calls.
asm(R"(
  .section .text.__ashldi3,"ax",@progbits
  .globl __ashldi3
__ashldi3:
  testb $32, %cl
  jz 1f
  movl %eax, %edx
  xorl %eax, %eax
1:
  shldl %cl, %eax, %edx
  shll %cl, %eax
  retl

  .section .text.__lshrdi3,"ax",@progbits
  .globl __lshrdi3
__lshrdi3:
  testb $32, %cl
  jz 1f
  movl %edx, %eax
  xorl %edx, %edx
1:
  shrdl %cl, %edx, %eax
  shrl %cl, %edx
  retl
)");

extern "C" {

/// Unsigned 64-bit division by shifts and subtractions; the remainder goes
/// to Rest.
static std::uint64_t DivideUnsigned(std::uint64_t Dividend, std::uint64_t Divisor, std::uint64_t& Rest) {
  std::uint64_t Quotient = 0;
  std::uint64_t Remainder = 0;
  for (int Bit = 63; Bit >= 0; --Bit) {
    Remainder = (Remainder << 1U) | ((Dividend >> static_cast<unsigned>(Bit)) & 1U);
    if (Remainder >= Divisor) {
      Remainder -= Divisor;
      Quotient |= std::uint64_t{1} << static_cast<unsigned>(Bit);
    }
  }
  Rest = Remainder;
  return Quotient;
}

std::uint64_t __udivdi3(std::uint64_t Dividend, std::uint64_t Divisor) {
  std::uint64_t Rest = 0;
  return DivideUnsigned(Dividend, Divisor, Rest);
}

std::uint64_t __umoddi3(std::uint64_t Dividend, std::uint64_t Divisor) {
  std::uint64_t Rest = 0;
  (void)DivideUnsigned(Dividend, Divisor, Rest);
  return Rest;
}

extern void (*__init_array_start[])();
extern void (*__init_array_end[])();

/// Runs the static constructors in the order the linker placed them (the
/// start-up files call it).
void RunConstructors() {
  for (auto* Constructor = __init_array_start; Constructor != __init_array_end; ++Constructor) (*Constructor)();
}
}

// The start-up files' common end: .bss cleared, the static constructors,
// then main(0, nullptr) and its status handed to EndProgram; and their way
// out where DOS gives too little memory, with DS on the code's segment:
// errorlevel 8, DOS's "insufficient memory".
asm(R"(
  .section .text.RunProgram,"ax",@progbits
  .globl RunProgram
RunProgram:
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  calll RunConstructors
  xorl %eax, %eax
  xorl %edx, %edx
  calll main
  calll _Z10EndProgrami

  .section .text.NotEnoughMemory,"ax",@progbits
  .globl NotEnoughMemory
NotEnoughMemory:
  movw $1f, %dx
  movb $0x09, %ah
  int $0x21
  movw $0x4c08, %ax
  int $0x21
1:
  .ascii "Not enough memory\r\n$"
)");

extern "C" {

// Static destructors are not run: DOS closes every handle when the program
// ends, and nothing else needs undoing.
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }
void* __dso_handle = nullptr;

void __cxa_pure_virtual() { EndProgram(255); }
}
