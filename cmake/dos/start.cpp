// SPDX-License-Identifier: MIT
// The start-up of a .COM program. DOS loads the image at 100h with CS, DS,
// ES and SS on the one segment and SP near its top; this file makes the
// 32-bit code at home there: ESP from SP, a check of the room between .bss
// and the stack, int 24h pointed at FailCriticalError
// (system/dos/process.cpp), then RunProgram (runtime.cpp): .bss cleared,
// the static constructors run, main(0, nullptr) (the arguments come from
// the PSP, see system/dos/arguments.cpp) and its status handed to
// EndProgram. Every function takes its first three
// arguments in EAX, EDX and ECX (-mregparm=3, see i386-dos.cmake).

// When DOS gives less than the segment, the stack would meet .bss: the
// program then says so and ends with errorlevel 8, DOS's "insufficient
// memory".
asm(R"(
  .section .text.start,"ax",@progbits
  .globl _start
_start:
  cld
  movzwl %sp, %esp
  movl $__stack_floor, %eax
  cmpl %esp, %eax
  ja NotEnoughMemory
  movw $0x2524, %ax
  movw $FailCriticalError, %dx
  int $0x21
  jmp RunProgram
)");
