// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_OUTPUT_H
#define TARQUEL_SYSTEM_OUTPUT_H

#include <array>
#include <cstddef>
#include <string_view>

#include "system/file.h"

/// Collects text for one handle and writes it with WriteLines in pieces of
/// a few KiB, so that a long report needs no more memory than that. The
/// first failed write is kept, and nothing is written after it.
class BufferedOutput {
 public:
  explicit BufferedOutput(NativeHandle Handle) : Target(Handle) {}
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;
  ~BufferedOutput() = default;

  void Put(std::string_view Text);

  /// Writes what is held. Returns 0, or the error number of the first write
  /// that failed (see WriteLines).
  [[nodiscard]] int Flush();

 private:
  NativeHandle Target;
  // On DOS the room shares the one 64 KiB segment with the stack it stands
  // on, twice in the checker.
#if defined(TARQUEL_DOS)
  std::array<char, 1024> Room{};
#else
  std::array<char, 8192> Room{};
#endif
  std::size_t Used = 0;
  int Error = 0;
};

#endif  // TARQUEL_SYSTEM_OUTPUT_H
