// SPDX-License-Identifier: MIT
// The start-up of a .COM program whose data has a segment of its own
// (com_split.ld). DOS loads the file at 100h with CS, DS, ES and SS on the
// PSP's segment and gives the program all free memory; this file keeps of
// it the code's segment and a 64 KiB data segment above it, or for a program
// that runs others only as much of it as its data and stack use (int 21h
// 4Ah, which fails where there is less: the program then says so and ends
// with errorlevel 8, DOS's "insufficient memory"), points int 24h at
// FailCriticalError (system/dos/process.cpp), makes the data segment DS, ES
// and SS, with the stack at its top (com_split.ld), moves the data image from where the
// file put it up to its offsets from 100h and copies the PSP below it (the
// command tail is read from DS:80h), then goes on as start.cpp does, with
// RunProgram (runtime.cpp).
// Every function takes its first three arguments in EAX, EDX and ECX
// (-mregparm=3, see i386-dos.cmake).

asm(R"(
  .section .text.start,"ax",@progbits
  .globl _start
_start:
  cld
  movw $__kept_paragraphs, %bx
  movb $0x4a, %ah
  int $0x21
  jc NotEnoughMemory
  movw $0x2524, %ax
  movw $FailCriticalError, %dx
  int $0x21
  movw %cs, %ax
  addw $__data_paragraphs, %ax
  movw %ax, %ss
  movl $__stack_top, %esp
  movw %ax, %ds
  movw %ax, %es
  movw $__image_end - 0x100, %cx
  movw $__image_end - 0x101, %si
  movw $__image_end - 1, %di
  std
  rep movsb
  cld
  xorw %si, %si
  xorw %di, %di
  movw $0x80, %cx
  rep movsw %cs:(%si), %es:(%di)
  jmp RunProgram
)");
