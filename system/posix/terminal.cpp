// SPDX-License-Identifier: MIT
#include "system/terminal.h"

#include <unistd.h>

#include <cerrno>

#include "system/file.h"

bool InputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

int AskLine(std::string_view Question, std::span<char> Room, std::size_t& Got, bool& Ended) {
  Got = 0;
  Ended = false;
  if (const int Error = WriteBytes(STDOUT_FILENO, Question.data(), Question.size()); Error != 0) return Error;
  // One byte at a time, so that nothing after the line is taken from the
  // input.
  for (;;) {
    char Byte = 0;
    std::size_t Read = 0;
    if (const int Error = ReadBytes(STDIN_FILENO, {&Byte, 1}, Read); Error != 0) return Error;
    if (Read == 0) {
      Ended = true;
      return 0;
    }
    if (Byte == '\n') return 0;
    if (Got < Room.size()) Room[Got++] = Byte;
  }
}
