// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_PATH_FORM_H
#define TARQUEL_SYSTEM_PATH_FORM_H

// How a path is written on this system, for the reports that name a file
// as a URI.

#include <cstddef>
#include <string_view>

/// The bytes that part a path's components: "/", and on Windows '\' too.
[[nodiscard]] std::string_view PathSeparators();

/// How many bytes at the start of Path name a drive before a separator
/// ("C:\..." on Windows: 2); 0 for any other path, and on POSIX.
[[nodiscard]] std::size_t DriveSize(std::string_view Path);

#endif  // TARQUEL_SYSTEM_PATH_FORM_H
