// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_PRIVATE_COPY_H
#define TARQUEL_SYSTEM_PRIVATE_COPY_H

// A copy of a file to be edited, in a folder of its own that no other user
// may enter.

#include <array>
#include <cstddef>
#include <string_view>

#include "system/file.h"

/// The last component of Path: what follows its last separator.
[[nodiscard]] std::string_view LastComponent(std::string_view Path);

/// The copy: a new folder in the system's temporary folder (mode 0700 on
/// POSIX; on DOS %TEMP%, else %TMP%, else the current folder) and in it one
/// file. Only one exists at a time in a program. While
/// it exists, a signal or console event that ends the program (on DOS a
/// Ctrl-C or Ctrl-Break) removes the file and the folder first; the destructor removes them too, unless Keep
/// was called.
class PrivateCopy {
 public:
  PrivateCopy() = default;
  PrivateCopy(const PrivateCopy&) = delete;
  PrivateCopy& operator=(const PrivateCopy&) = delete;
  ~PrivateCopy() { Remove(); }

  /// Creates the folder and in it the new, empty file Name (a last
  /// component; on Windows and DOS each character of it but an ASCII
  /// letter, a digit, '.', '-' and '_' made '_', so that no command
  /// interpreter reads it as more than a name), open for writing into
  /// Writing. Returns 0 or the error number; on a failure nothing is left.
  [[nodiscard]] int Create(std::string_view Name, SystemFile& Writing);

  /// The whole path of the file, NUL-terminated (UTF-8).
  [[nodiscard]] const char* Path() const { return FilePath.data(); }

  /// Removes the file and the folder, once.
  void Remove();

  /// Leaves the file and the folder for the user to take.
  void Keep();

 private:
#if defined(TARQUEL_DOS)
  std::array<char, 160> FilePath{};  // a DOS path has at most 67 bytes, the folder and the name 22 more
#else
  std::array<char, 4096> FilePath{};
#endif
  std::size_t FolderLength = 0;
  bool Made = false;
};

#endif  // TARQUEL_SYSTEM_PRIVATE_COPY_H
