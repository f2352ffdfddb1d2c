// SPDX-License-Identifier: MIT
// LAUNCH.COM, the tests' way to run a DOS program as the DOSBox shell
// cannot: with its standard error in a file, and with one DOS call failed.
//
//   LAUNCH ERRFILE FUNCTION N FAULT PROGRAM [ARGUMENTS...]
//
// ERRFILE receives the program's handle 2. FUNCTION is the int 21h
// function (AH, in hexadecimal) whose N-th call fails, or "-" for none;
// FAULT is the DOS error code that call returns with the carry flag set,
// "S" to return at once with AX = 0 and the carry flag clear (a write that
// stored nothing, as on a full disk), "L" to pass the call on with CX = 0
// and answer AX = the CX asked with the carry flag clear (a write that
// claims every byte and stores none, cutting the file at its position as a
// write of no bytes does: DOSBox on a full host drive, a faulty driver), or
// "C" to raise int 23h (as Ctrl-C does) at that moment and then let the
// call go on. The errorlevel is the program's. After the program, LAUNCH
// adds to ERRFILE "[fault not reached]" when the chosen call never came,
// and "[ended by Ctrl-C]" when DOS ended the program for a Ctrl-C.
//
// Four other FUNCTIONs fail nothing: "R" leaves the program only N
// paragraphs (hexadecimal) of the largest free block, taking the rest; "M" paints the free memory before
// the program and writes the 128 KiB from its PSP (its segment, or its code
// segment and the data segment above it) to the file FAULT names after it
// (the stack it used); "T" answers every int 21h 4400h for handle 1 as
// the console would (DX = 80D3h), so that a program whose standard output
// is a file takes it for the screen; "V" writes the text screen's 4000
// bytes (B800:0000) to the file FAULT names after the program.

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "system/arguments.h"
#include "system/dos/dos_call.h"
#include "system/file.h"
#include "system/process.h"

extern "C" {
// The hook's settings and findings, reached through CS from inside the
// hook, whatever segment the caller's DS holds.
volatile std::uint8_t HookFunction = 0;  // 0: no call is failed
volatile std::uint16_t HookCount = 0;
volatile std::uint16_t HookError = 0;  // 0: raise int 23h; FFFFh: store nothing; FFFEh: claim all, store none
volatile std::uint8_t HookReached = 0;
volatile std::uint8_t FakeConsole = 0;         // 1: handle 1 is said to be the console
volatile std::uint16_t OldVector[2] = {0, 0};  // offset, segment
volatile std::uint16_t SavedStack = 0;
void Hook21();
}

// The launcher's own start: .bss cleared (DOS leaves in memory whatever the
// last program there left), its stack at the top of the room above .bss,
// and the memory above given back to DOS, so that the program can be
// loaded.
asm(R"(
  .section .text.start,"ax",@progbits
  .globl _start
_start:
  cld
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  movl $__stack_floor, %esp
  movw $__stack_floor + 15, %bx
  shrw $4, %bx
  movb $0x4a, %ah
  int $0x21
  xorl %eax, %eax
  xorl %edx, %edx
  calll main
  calll _Z10EndProgrami

  .section .text.Hook21,"ax",@progbits
  .globl Hook21
Hook21:
  cmpb $0, %cs:FakeConsole
  je 5f
  cmpw $0x4400, %ax
  jne 5f
  cmpw $1, %bx
  jne 5f
  movw $0x80d3, %dx
  pushw %bp
  movw %sp, %bp
  andw $0xfffe, 6(%bp)
  popw %bp
  iret
5:
  cmpb $0, %cs:HookFunction
  je 2f
  cmpb %cs:HookFunction, %ah
  jne 2f
  decw %cs:HookCount
  jnz 2f
  movb $1, %cs:HookReached
  cmpw $0, %cs:HookError
  je 1f
  cmpw $0xffff, %cs:HookError
  je 3f
  cmpw $0xfffe, %cs:HookError
  je 4f
  movw %cs:HookError, %ax
  pushw %bp
  movw %sp, %bp
  orw $1, 6(%bp)
  popw %bp
  iret
3:
  xorw %ax, %ax
  pushw %bp
  movw %sp, %bp
  andw $0xfffe, 6(%bp)
  popw %bp
  iret
4:
  pushw %cx
  xorw %cx, %cx
  pushfw
  lcallw *%cs:OldVector
  popw %ax
  pushw %bp
  movw %sp, %bp
  andw $0xfffe, 6(%bp)
  popw %bp
  iret
1:
  int $0x23
2:
  ljmpw *%cs:OldVector
)");

namespace {

void Write(NativeHandle Handle, std::string_view Text) { (void)WriteBytes(Handle, Text.data(), Text.size()); }

[[noreturn]] void Stop(std::string_view Why) {
  Write(StandardError(), "LAUNCH: ");
  Write(StandardError(), Why);
  Write(StandardError(), "\r\n");
  EndProgram(250);
}

std::array<char, 128> Tail;
ExecBlock Block;
volatile std::uint16_t ExecResult = 0;
volatile std::uint8_t ExecCarry = 0;

/// Runs Program with Block through int 21h 4B00h. DOS may change every
/// register, the stack's too, so SP is kept in the code segment.
int Exec(const char* Program) {
  asm volatile(
      "pushal\n\t"
      "pushw %%ds\n\t"
      "pushw %%es\n\t"
      "movw %%sp, %%cs:SavedStack\n\t"
      "movw $0x4b00, %%ax\n\t"
      "int $0x21\n\t"
      "cli\n\t"
      "movw %%cs, %%bx\n\t"
      "movw %%bx, %%ss\n\t"
      "movw %%cs:SavedStack, %%sp\n\t"
      "sti\n\t"
      "movw %%ax, %%cs:%c[Result]\n\t"
      "setc %%cs:%c[Carry]\n\t"
      "popw %%es\n\t"
      "popw %%ds\n\t"
      "popal"
      :
      : "d"(Offset(Program)), "b"(Offset(&Block)), [Result] "i"(&ExecResult), [Carry] "i"(&ExecCarry)
      : "memory", "cc");
  return ExecCarry != 0 ? ExecResult : 0;
}

constexpr std::uint8_t Paint = 0xCC;
constexpr std::uint16_t DumpedParagraphs = 0x2000;   // 128 KiB: a code and a data segment
constexpr std::uint16_t PaintedParagraphs = 0x3000;  // 192 KiB: an environment and the program

/// Fills the 64 KiB at Segment:0 with Paint.
void PaintSegment(std::uint16_t Segment) {
  asm volatile(
      "pushw %%es\n\t"
      "movw %w[Segment], %%es\n\t"
      "xorw %%di, %%di\n\t"
      "movw $0x8000, %%cx\n\t"
      "rep stosw\n\t"
      "popw %%es"
      :
      : [Segment] "r"(Segment), "a"(std::uint16_t{Paint} * 0x101U)
      : "cx", "di", "memory");
}

/// Writes the 64 KiB at Segment:0 to Handle, in two halves.
int WriteSegment(NativeHandle Handle, std::uint16_t Segment) {
  for (const std::uint16_t Half : {std::uint16_t{0}, std::uint16_t{0x8000}}) {
    std::uint16_t Result = 0x4000;
    bool Carry = false;
    asm volatile("pushw %%ds\n\tmovw %w[Segment], %%ds\n\tint $0x21\n\tpopw %%ds"
                 : "=@ccc"(Carry), "+a"(Result)
                 : [Segment] "r"(Segment), "b"(static_cast<std::uint16_t>(Handle)), "c"(0x8000), "d"(Half)
                 : "memory");
    if (Carry) return Result;
    if (Result != 0x8000) return ShortWriteError;
  }
  return 0;
}

/// Writes the text screen, 80 by 25 characters and their attributes at
/// B800:0000, to Handle.
int WriteScreen(NativeHandle Handle) {
  constexpr std::uint16_t ScreenBytes = 80 * 25 * 2;
  std::uint16_t Result = 0x4000;
  bool Carry = false;
  asm volatile("pushw %%ds\n\tmovw %w[Segment], %%ds\n\tint $0x21\n\tpopw %%ds"
               : "=@ccc"(Carry), "+a"(Result)
               : [Segment] "r"(std::uint16_t{0xB800}), "b"(static_cast<std::uint16_t>(Handle)), "c"(ScreenBytes), "d"(0)
               : "memory");
  if (Carry) return Result;
  return Result == ScreenBytes ? 0 : ShortWriteError;
}

/// Paints the largest free block (its first 128 KiB), where DOS will put
/// the program's environment and the program. Returns its segment.
std::uint16_t PaintFreeMemory() {
  DosRegisters Largest{.AX = 0x4800, .BX = 0xFFFF};
  (void)CallDos(Largest);
  if (Largest.BX < PaintedParagraphs) Stop("too little memory to measure");
  DosRegisters Take{.AX = 0x4800, .BX = Largest.BX};
  if (CallDos(Take) != 0) Stop("cannot take the free memory");
  const std::uint16_t Base = Take.AX;
  for (std::uint16_t Part = 0; Part < PaintedParagraphs; Part += 0x1000) PaintSegment(Base + Part);
  asm volatile("pushw %%es\n\tmovw %w0, %%es\n\tmovb $0x49, %%ah\n\tint $0x21\n\tpopw %%es"
               :
               : "r"(Base)
               : "ax", "memory", "cc");
  return Base;
}

/// Finds the program's segment in the painted memory from Base: the PSP
/// starts with int 20h (CDh 20h), and the image at 100h with Head.
std::uint16_t FindProgram(std::uint16_t Base, const std::array<std::uint8_t, 16>& Head) {
  for (std::uint16_t Segment = Base; Segment < Base + PaintedParagraphs - DumpedParagraphs; ++Segment) {
    if (FarByte(Segment, 0) != 0xCD || FarByte(Segment, 1) != 0x20) continue;
    bool Same = true;
    for (std::uint16_t I = 0; I < Head.size() && Same; ++I) Same = FarByte(Segment, 0x100 + I) == Head[I];
    if (Same) return Segment;
  }
  Stop("the program's segment was not found");
}

template <typename Number>
Number ParseOr(std::string_view Text, int Base, std::string_view Why) {
  Number Value = 0;
  const auto Result = std::from_chars(Text.data(), Text.data() + Text.size(), Value, Base);
  if (Result.ec != std::errc() || Result.ptr != Text.data() + Text.size()) Stop(Why);
  return Value;
}

}  // namespace

int main() {
  const std::span<const char* const> Arguments = ProgramArguments(0, nullptr);
  if (Arguments.size() < 5) Stop("usage: LAUNCH ERRFILE FUNCTION N FAULT PROGRAM [ARGUMENTS...]");
  const std::string_view Function = Arguments[1];
  const bool Measuring = Function == "M";
  const bool Screen = Function == "V";
  FakeConsole = Function == "T" ? 1 : 0;
  const bool Reserving = Function == "R";
  if (Function != "-" && !Measuring && !Screen && !Reserving && FakeConsole == 0) {
    HookFunction = ParseOr<std::uint8_t>(Function, 16, "FUNCTION is no hexadecimal byte");
    HookCount = ParseOr<std::uint16_t>(Arguments[2], 10, "N is no number");
    const std::string_view Fault = Arguments[3];
    HookError = Fault == "C"   ? 0
                : Fault == "S" ? 0xFFFFU
                : Fault == "L" ? 0xFFFEU
                               : ParseOr<std::uint16_t>(Fault, 10, "FAULT is no number, C, S or L");
    if (HookFunction == 0 || HookCount == 0) Stop("FUNCTION and N must not be 0");
  }

  // The command tail: a length byte, the arguments after a space, a CR.
  std::size_t Used = 1;
  for (std::size_t I = 5; I < Arguments.size(); ++I) {
    const std::string_view Word = Arguments[I];
    if (Used + 1 + Word.size() + 1 > Tail.size()) Stop("the arguments do not fit in a command tail");
    Tail[Used++] = ' ';
    std::memcpy(&Tail[Used], Word.data(), Word.size());
    Used += Word.size();
  }
  Tail[0] = static_cast<char>(Used - 1);
  Tail[Used] = '\r';
  const std::uint16_t Segment = CodeSegment();
  Block = {0, Offset(Tail.data()), Segment, 0x5C, Segment, 0x6C, Segment};

  DosRegisters Create{.AX = 0x3C00, .CX = 0, .DX = Offset(Arguments[0])};
  if (CallDos(Create) != 0) Stop("cannot create ERRFILE");
  const NativeHandle ErrorFile = Create.AX;
  DosRegisters Point{.AX = 0x4600, .BX = Create.AX, .CX = 2};
  if (CallDos(Point) != 0) Stop("cannot point handle 2 at ERRFILE");

  const bool Hooked = HookFunction != 0 || FakeConsole != 0;
  if (Hooked) {
    const FarAddress Old = InterruptVector(0x21);
    OldVector[0] = Old.Offset;
    OldVector[1] = Old.Segment;
    SetInterruptVector(0x21, {Offset(reinterpret_cast<const void*>(&Hook21)), Segment});
  }
  std::array<std::uint8_t, 16> Head{};
  std::uint16_t Painted = 0;
  if (Measuring) {
    SystemFile Image;
    std::size_t Got = 0;
    if (OpenForReading(Arguments[4], Image) != 0 ||
        ReadBytes(Image.Get(), {reinterpret_cast<char*>(Head.data()), Head.size()}, Got) != 0 || Got != Head.size()) {
      Stop("cannot read PROGRAM");
    }
    Painted = PaintFreeMemory();
  }
  if (Reserving) {
    const auto Leave = ParseOr<std::uint16_t>(Arguments[2], 16, "N is no hexadecimal number");
    DosRegisters Largest{.AX = 0x4800, .BX = 0xFFFF};
    (void)CallDos(Largest);
    if (Largest.BX <= Leave) Stop("less memory free than N");
    DosRegisters Take{.AX = 0x4800, .BX = static_cast<std::uint16_t>(Largest.BX - Leave)};
    if (CallDos(Take) != 0) Stop("cannot take the free memory");
  }
  const int Error = Exec(Arguments[4]);
  if (Hooked) SetInterruptVector(0x21, {OldVector[0], OldVector[1]});
  if (Error != 0) Stop("cannot run PROGRAM");

  DosRegisters Ended{.AX = 0x4D00};
  (void)CallDos(Ended);
  if (HookFunction != 0 && HookReached == 0) Write(ErrorFile, "[fault not reached]\r\n");
  if ((Ended.AX >> 8U) == 1) Write(ErrorFile, "[ended by Ctrl-C]\r\n");
  if (Measuring) {
    const std::uint16_t Program = FindProgram(Painted, Head);
    DosRegisters Dump{.AX = 0x3C00, .CX = 0, .DX = Offset(Arguments[3])};
    if (CallDos(Dump) != 0 || WriteSegment(Dump.AX, Program) != 0 || WriteSegment(Dump.AX, Program + 0x1000) != 0 ||
        CloseHandleOf(Dump.AX) != 0) {
      Stop("cannot write the dump");
    }
  }
  if (Screen) {
    DosRegisters Dump{.AX = 0x3C00, .CX = 0, .DX = Offset(Arguments[3])};
    if (CallDos(Dump) != 0 || WriteScreen(Dump.AX) != 0 || CloseHandleOf(Dump.AX) != 0) {
      Stop("cannot write the screen");
    }
  }
  return Ended.AX & 0xFFU;
}
