// SPDX-License-Identifier: MIT
#include "system/arguments.h"

#include <cstddef>

// Skips argv[0]; an argc of 0 gives an empty span.
std::span<const char* const> ProgramArguments(int argc, char** argv) {
  if (argc < 1) return {};
  return {argv + 1, static_cast<std::size_t>(argc - 1)};
}
