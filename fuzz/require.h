// SPDX-License-Identifier: MIT
#ifndef TARQUEL_FUZZ_REQUIRE_H
#define TARQUEL_FUZZ_REQUIRE_H

#include <cstdlib>

/// Ends the run as a crash, which libFuzzer reports with the input, when a
/// property does not hold.
inline void Require(bool Holds) {
  if (!Holds) std::abort();
}

#endif  // TARQUEL_FUZZ_REQUIRE_H
