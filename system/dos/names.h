// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_DOS_NAMES_H
#define TARQUEL_SYSTEM_DOS_NAMES_H

// What the DOS side learns from a file's name: DOS has no file numbers, so
// a file is known by its full name as DOS spells it (int 21h 60h), which is
// one and the same for every name of the file (any case, a cut long name,
// a relative or a full path).

#include <array>
#include <cstdint>

#include "system/file.h"

/// The identity of the file Path names: its drive, and a 64-bit hash of its
/// full upper-case name. Returns 0 or the DOS error code.
[[nodiscard]] int IdentityOfName(const char* Path, FileIdentity& Identity);

/// True when Path names a directory.
[[nodiscard]] bool IsDirectoryName(const char* Path);

/// "TQ" and six upper-case hexadecimal digits: a temporary file's or
/// folder's name before any extension.
using TemporaryStem = std::array<char, 8>;

/// A seed for temporary names, from the BIOS clock and Salt.
[[nodiscard]] std::uint32_t TemporarySeed(const void* Salt);

/// The stem that Seed gives; Seed moves on to the next one.
[[nodiscard]] TemporaryStem NextTemporaryStem(std::uint32_t& Seed);

#endif  // TARQUEL_SYSTEM_DOS_NAMES_H
