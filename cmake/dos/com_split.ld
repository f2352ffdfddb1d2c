/* SPDX-License-Identifier: MIT */
/* A .COM program whose code and data have a segment each: the code in the
   .COM's own segment at 100h after the PSP, the start-up code first; the
   data image follows it in the file, on a paragraph, and the start-up file
   (start_split.cpp) makes it a segment of its own, with its offsets from
   100h (below them a copy of the PSP, for the command tail), .bss above it
   and the stack growing down from the top towards the end of .bss. A
   program that runs others (linked with --defsym=TrimData=1) keeps its
   data segment only up to the stack room above .bss, the top of its stack,
   and gives DOS the rest. Every
   pointer clang -m16 makes is near and DS- or SS-relative for data and
   CS-relative for code, so the two address ranges overlap, and the
   sections' overlap checks are off (--no-check-sections): the assertions
   below check instead. */
ENTRY(_start)
StackRoom = 0x5000;  /* 20 KiB: --fix reaches about 15 KiB */

SECTIONS {
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  __code_end = .;
  __data_load = ABSOLUTE(ALIGN(__code_end, 16));
  __data_paragraphs = ABSOLUTE(__data_load / 16);
  . = 0x100;
  .rodata : AT(__data_load) { *(.rodata .rodata.*) }
  .init_array : {
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) .init_array .ctors))
    __init_array_end = .;
  }
  .data : { *(.data .data.*) }
  __image_end = .;
  .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
  __stack_floor = __bss_end + StackRoom;
  __data_top = DEFINED(TrimData) ? ALIGN(__stack_floor + 2, 16) : 0x10000;
  __stack_top = __data_top - 2;
  __kept_paragraphs = __data_paragraphs + __data_top / 16;
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gcc_except_table*) }
}
ASSERT(__code_end <= 0x10000, "the code does not fit in its 64 KiB segment")
ASSERT(__data_load + ABSOLUTE(__image_end) - 0x100 <= 0xFF00, "the .COM file is larger than DOS loads")
ASSERT(__bss_end + StackRoom <= __stack_top, "the data, its .bss and the stack do not fit in 64 KiB")
