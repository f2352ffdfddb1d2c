// SPDX-License-Identifier: MIT
#include "system/terminal.h"

#include <windows.h>

#include "system/file.h"
#include "system/windows/console_keys.h"

namespace {

NativeHandle Input() { return reinterpret_cast<NativeHandle>(::GetStdHandle(STD_INPUT_HANDLE)); }

/// The line of the answer, after Question, read from standard input.
int ReadAnswer(std::string_view Question, std::span<char> Room, std::size_t& Got, bool& Ended) {
  if (const int Error = WriteBytes(StandardOutput(), Question.data(), Question.size()); Error != 0) return Error;
  // One byte at a time, so that nothing after the line is taken; the
  // console's carriage return stays in the answer, whose reader drops it.
  // A console gives Ctrl-Z at the start of a line as a byte of its own
  // (0x1A): that is the end of the input there, as for the C runtime.
  for (bool First = true;; First = false) {
    char Byte = 0;
    std::size_t Read = 0;
    if (const int Error = ReadBytes(Input(), {&Byte, 1}, Read); Error != 0) {
      if (Error == ERROR_BROKEN_PIPE) {
        Ended = true;
        return 0;
      }
      return Error;
    }
    if (Read == 0) {
      Ended = true;
      return 0;
    }
    if (First && Byte == '\x1a') {
      Ended = true;
      return 0;
    }
    if (Byte == '\n') return 0;
    if (Got < Room.size()) Room[Got++] = Byte;
  }
}

}  // namespace

bool InputIsTerminal() {
  DWORD Mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &Mode) != 0;
}

int AskLine(std::string_view Question, std::span<char> Room, std::size_t& Got, bool& Ended) {
  Got = 0;
  Ended = false;
  // Ctrl-C and Ctrl-Break end the program while it waits here.
  AwaitingAnswer(true);
  const int Error = ReadAnswer(Question, Room, Got, Ended);
  AwaitingAnswer(false);
  return Error;
}
