// SPDX-License-Identifier: MIT
#include "system/terminal.h"

#include <array>

#include "system/dos/dos_call.h"
#include "system/file.h"

namespace {

constexpr std::uint16_t IsDevice = 0x80;
constexpr std::uint16_t IsConsoleInput = 0x01;
constexpr char EndOfText = 0x1A;  // Ctrl-Z

}  // namespace

bool InputIsTerminal() {
  DosRegisters R{.AX = 0x4400, .BX = 0};
  return CallDos(R) == 0 && (R.DX & (IsDevice | IsConsoleInput)) == (IsDevice | IsConsoleInput);
}

int AskLine(std::string_view Question, std::span<char> Room, std::size_t& Got, bool& Ended) {
  Got = 0;
  Ended = false;
  if (const int Error = WriteBytes(StandardOutput(), Question.data(), Question.size()); Error != 0) return Error;
  // From the console, DOS hands over one typed line a call, with its CR LF
  // (or some of it, where fewer bytes are asked); from a file, one byte at a
  // time, so that nothing after the line is taken. A Ctrl-Z ends the input,
  // at the console as in a file.
  const bool Console = InputIsTerminal();
  std::array<char, 130> Line{};
  for (;;) {
    std::size_t Read = 0;
    if (const int Error = ReadBytes(0, std::span(Line).first(Console ? Line.size() : 1), Read); Error != 0) {
      return Error;
    }
    if (Read == 0) {
      Ended = true;
      return 0;
    }
    for (std::size_t I = 0; I < Read; ++I) {
      const char Byte = Line[I];
      if (Byte == EndOfText) {
        Ended = true;
        return 0;
      }
      if (Byte == '\n' || (Byte == '\r' && Console)) return 0;
      if (Byte != '\r' && Got < Room.size()) Room[Got++] = Byte;
    }
  }
}
