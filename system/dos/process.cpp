// SPDX-License-Identifier: MIT
#include "system/process.h"

#include <cstdint>

// A critical error (a drive not ready, a write-protected disk, a full FAT
// image) is answered with Fail, so that DOS never asks "Abort, Retry,
// Ignore, Fail?": the call fails with its error code and the program
// reports it. The start-up files point int 24h at it (with DS:DX, DS being
// the code's segment then); DOS puts back the previous handler when the
// program ends.
extern "C" void FailCriticalError();
asm(R"(
  .section .text.FailCriticalError,"ax",@progbits
  .globl FailCriticalError
FailCriticalError:
  movb $3, %al
  iret
)");

void EndProgram(int Status) {
  const auto Code = static_cast<unsigned>(Status) & 0xFFU;
  asm volatile("int $0x21" : : "a"(0x4C00U | Code));
  __builtin_unreachable();
}
