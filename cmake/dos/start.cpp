// SPDX-License-Identifier: MIT
// The start-up of a .COM program. DOS loads the image at 100h with CS, DS,
// ES and SS on the one segment and SP near its top; this file makes the
// 32-bit code at home there: ESP from SP, a check of the room between .bss
// and the stack, .bss cleared, int 24h pointed at FailCriticalError
// (system/dos/process.cpp), the static constructors run, then main(0,
// nullptr) (the arguments come from the PSP, see system/dos/arguments.cpp)
// and its status handed to EndProgram. Every function takes its first three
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
  ja 1f
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  movw $0x2524, %ax
  movw $FailCriticalError, %dx
  int $0x21
  calll RunConstructors
  xorl %eax, %eax
  xorl %edx, %edx
  calll main
  calll _Z10EndProgrami
1:
  movw $2f, %dx
  movb $0x09, %ah
  int $0x21
  movw $0x4c08, %ax
  int $0x21
2:
  .ascii "Not enough memory\r\n$"
)");
