// SPDX-License-Identifier: MIT
// hold_file FILE: opens FILE for reading as another program may (sharing
// reading and writing, not deleting), writes "held" and a line end to
// standard output, and keeps the file open until standard input ends.
// Exits with 2 when the file does not open.

#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  HANDLE File = ::CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (File == INVALID_HANDLE_VALUE) return 2;
  DWORD Count = 0;
  if (::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), "held\r\n", 6, &Count, nullptr) == 0) return 3;
  char Byte = 0;
  while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &Byte, 1, &Count, nullptr) != 0 && Count > 0) {
  }
  ::CloseHandle(File);
  return 0;
}
