// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_POSIX_DIRECTORY_H
#define TARQUEL_SYSTEM_POSIX_DIRECTORY_H

// Reading a directory's names with getdents64 into a buffer on the stack:
// safe in a signal handler, as the C library's directory reading (opendir)
// allocates.

#include <dirent.h>
#include <sys/types.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

/// Hands each name in the open directory Directory, "." and ".." too, to
/// Take as a NUL-terminated const char*. Returns 0, or the error number of
/// the read that failed.
template <typename Receiver>
int ForEachName(int Directory, Receiver&& Take) {
  alignas(8) std::array<char, 4096> Entries;
  for (;;) {
    const ssize_t Got = ::getdents64(Directory, Entries.data(), Entries.size());
    if (Got < 0) return errno;
    if (Got == 0) return 0;
    for (ssize_t At = 0; At < Got;) {
      // struct linux_dirent64: inode, offset, record length, type, name.
      std::uint16_t Length = 0;
      std::memcpy(&Length, Entries.data() + At + 16, sizeof Length);
      Take(static_cast<const char*>(Entries.data() + At + 19));
      At += Length;
    }
  }
}

#endif  // TARQUEL_SYSTEM_POSIX_DIRECTORY_H
