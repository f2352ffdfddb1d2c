// SPDX-License-Identifier: MIT
#include "system/dos/pager.h"

#include <array>
#include <string_view>

#include "system/dos/dos_call.h"

namespace {

constexpr std::string_view Prompt = "Press any key to continue . . .\r\n";
constexpr std::uint16_t DeviceBit = 0x80;
constexpr std::uint16_t ConsoleInputBit = 0x01;
constexpr std::uint16_t ConsoleOutputBit = 0x02;

/// Whether Handle is the console device, by its device information.
bool IsConsole(std::uint16_t Handle, std::uint16_t Bit) {
  DosRegisters R{.AX = 0x4400, .BX = Handle};
  return CallDos(R) == 0 && (R.DX & DeviceBit) != 0 && (R.DX & Bit) != 0;
}

/// The byte at 0040:Where in the BIOS data area.
std::uint8_t BiosByte(std::uint16_t Where) {
  std::uint8_t Byte = 0;
  asm volatile("pushw %%es\n\tmovw $0x40, %%ax\n\tmovw %%ax, %%es\n\tmovb %%es:(%%bx), %0\n\tpopw %%es"
               : "=q"(Byte)
               : "b"(Where)
               : "ax", "memory");
  return Byte;
}

// What the pager knows of the screen, learned at the first write.
struct Screen {
  bool Known = false;
  std::array<bool, 3> Console{};  // by handle; 0 is unused
  std::uint16_t PageRows = 24;    // the screen's rows but the one for the prompt
  std::uint16_t Columns = 80;
  std::uint16_t Row = 0;  // rows filled since the last pause
  std::uint16_t Column = 0;
  bool KeysLeft = true;  // false once standard input, a file, has ended
};

Screen Shown;

void Learn() {
  Shown.Known = true;
  Shown.Console[1] = IsConsole(1, ConsoleOutputBit);
  // Standard error shares the screen's rows, but pauses only with a report
  // that goes to the screen too.
  Shown.Console[2] = Shown.Console[1] && IsConsole(2, ConsoleOutputBit);
  // 0040:0084 holds the rows less one on an EGA or later, 0 before it;
  // 0040:004A the columns.
  if (const std::uint8_t Rows = BiosByte(0x84); Rows >= 2) Shown.PageRows = Rows;
  if (const std::uint8_t Columns = BiosByte(0x4A); Columns != 0) Shown.Columns = Columns;
}

/// Waits for a key: from the keyboard without echo (int 21h 08h, which
/// also sees Ctrl-C) where standard input is the console, else one byte of
/// the file or device it is redirected from, so that a batch or a test can
/// answer; once that has ended, the pager pauses no more.
void WaitForKey() {
  if (IsConsole(0, ConsoleInputBit)) {
    DosRegisters Key{.AX = 0x0800};
    (void)CallDos(Key);
    // An extended key (F1, an arrow) comes as 0 and its scan code.
    if ((Key.AX & 0xFFU) == 0) {
      DosRegisters Scan{.AX = 0x0800};
      (void)CallDos(Scan);
    }
    return;
  }
  char Byte = 0;
  DosRegisters Read{.AX = 0x3F00, .BX = 0, .CX = 1, .DX = Offset(&Byte)};
  if (CallDos(Read) != 0 || Read.AX == 0) Shown.KeysLeft = false;
}

/// Follows the cursor over Ch as the BIOS writes it: a carriage return
/// goes to the first column, a line feed to the next row, and any other
/// byte takes a column, the last one of a row moving on to the next.
void Follow(char Ch) {
  if (Ch == '\r') {
    Shown.Column = 0;
  } else if (Ch == '\n') {
    ++Shown.Row;
  } else if (++Shown.Column == Shown.Columns) {
    Shown.Column = 0;
    ++Shown.Row;
  }
}

int WritePaged(std::uint16_t Handle, const char* Bytes, std::size_t Size) {
  if (!Shown.Known) Learn();
  if (!Shown.Console[Handle]) return WriteUnpaged(Handle, Bytes, Size);
  std::size_t Done = 0;
  while (Done < Size) {
    // As much as fills the page, and then a pause if more follows.
    std::size_t Part = 0;
    while (Done + Part < Size && (Shown.Row < Shown.PageRows || !Shown.KeysLeft)) Follow(Bytes[Done + Part++]);
    if (const int Error = WriteUnpaged(Handle, Bytes + Done, Part); Error != 0) return Error;
    Done += Part;
    if (Done == Size) break;
    if (const int Error = WriteUnpaged(Handle, Prompt.data(), Prompt.size()); Error != 0) return Error;
    WaitForKey();
    Shown.Row = 0;
    Shown.Column = 0;
  }
  return 0;
}

}  // namespace

void PageConsole() { WriteConsoleThrough(WritePaged); }
