// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SYSTEM_EDIT_LOCK_H
#define TARQUEL_SYSTEM_EDIT_LOCK_H

// What keeps two editing runs off one file, and tells whether a file
// changed while it was edited.

#include <cstdint>

#include "system/file.h"

/// Takes the lock that one editing run holds for the file Path; Held keeps
/// it until it is closed or the program ends, and it keeps no one from
/// reading or replacing the file. On POSIX it is a write lock of the open
/// file (F_OFD_SETLK) on a descriptor opened for writing, so that only
/// someone who may write the file can hold it, and a read lock that another
/// program holds does not count; a file the runner may not open for writing,
/// or that is no regular file, is not locked (Held stays closed), and while
/// no file stands there the lock is on the folder that would hold it. On
/// Windows it is a mutex of the session, named for the file's identity, or
/// while there is none for its whole name. Returns 0, LockTakenError() when
/// another run holds it, or the error number.
[[nodiscard]] int LockForEditing(const char* Path, SystemFile& Held);
[[nodiscard]] int LockTakenError();

/// The error for a name that leads to something other than a regular file
/// or a folder (a FIFO, a device, a socket; a symbolic link where none is
/// followed).
inline constexpr int NotRegularError = -2;

/// Opens the existing event file Path to read it, without waiting on it:
/// on POSIX a FIFO or a device is refused with NotRegularError and never
/// opened, a folder with DirectoryError(). Returns 0 or the error number.
[[nodiscard]] int OpenEventFile(const char* Path, SystemFile& File);

/// What a file's name leads to now: two equal stamps of one name, taken at
/// two moments, say that nobody wrote, replaced, created or removed the file
/// between them (the content is compared as well by the callers, for a
/// system whose times are coarse).
struct FileStamp {
  bool Exists = false;
  FileIdentity Identity{};
  std::uint64_t Size = 0;
  std::int64_t Modified = 0;  // in the system's units
  std::int64_t Changed = 0;   // the status change time where the system keeps one
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

/// Sets Stamp for the name Path (following symbolic links). A name that
/// leads to nothing gives Exists false and 0. Returns 0 or the error number.
[[nodiscard]] int StampOf(const char* Path, FileStamp& Stamp);

#endif  // TARQUEL_SYSTEM_EDIT_LOCK_H
