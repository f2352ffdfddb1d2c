/* SPDX-License-Identifier: MIT */
/* A .COM program: one segment, loaded at 100h after the PSP, the start-up
   code first. The stack grows down from the top of the segment towards the
   end of .bss; the start-up file checks the room when it starts, and the
   assertion below checks at link time that the image, .bss and the stack
   room fit at all. */
ENTRY(_start)
StackRoom = 0x3800;

SECTIONS {
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  __image_end = .;
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
  __stack_floor = __bss_end + StackRoom;
  /* What a program that runs another keeps of the memory DOS gave it: the
     whole segment, where its stack is. */
  __kept_paragraphs = 0x1000;
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gcc_except_table*) }
}
ASSERT(__bss_end + StackRoom <= 0xFFFE, "the program, its .bss and its stack do not fit in 64 KiB")
