// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_DOS_NAMES_H
#define TARQUEL_SYSTEM_DOS_NAMES_H

// What the DOS side learns from a file's name: DOS has no file numbers, so
// a file is known by its full name as DOS spells it (int 21h 60h), which is
// one and the same for every name of the file (any case, a cut long name,
// a relative or a full path).

#include "system/file.h"

/// The identity of the file Path names: its drive, and a 64-bit hash of its
/// full upper-case name. Returns 0 or the DOS error code.
[[nodiscard]] int IdentityOfName(const char* Path, FileIdentity& Identity);

/// True when Path names a directory.
[[nodiscard]] bool IsDirectoryName(const char* Path);

#endif  // TARQUEL_SYSTEM_DOS_NAMES_H
