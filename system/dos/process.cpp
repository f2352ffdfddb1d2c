// SPDX-License-Identifier: MIT
#include "system/process.h"

#include <cstdint>

// A critical error (a drive not ready, a write-protected disk, a full FAT
// image) is answered with Fail, so that DOS never asks "Abort, Retry,
// Ignore, Fail?": the call fails with its error code and the program
// reports it. DOS puts back the previous handler when the program ends.
extern "C" void FailCriticalError();
asm(R"(
  .section .text.FailCriticalError,"ax",@progbits
  .globl FailCriticalError
FailCriticalError:
  movb $3, %al
  iret
)");

namespace {

bool InstallCriticalErrorHandler() {
  const auto Handler = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(&FailCriticalError));
  // AX = 2524h sets the vector from DS:DX, DS being the program's segment.
  asm volatile("int $0x21" : : "a"(0x2524U), "d"(Handler) : "memory");
  return true;
}

[[maybe_unused]] const bool CriticalErrorsFail = InstallCriticalErrorHandler();

}  // namespace

void EndProgram(int Status) {
  const auto Code = static_cast<unsigned>(Status) & 0xFFU;
  asm volatile("int $0x21" : : "a"(0x4C00U | Code));
  __builtin_unreachable();
}
