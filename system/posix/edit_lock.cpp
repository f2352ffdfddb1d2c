// SPDX-License-Identifier: MIT
#include "system/edit_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

/// Opens the folder that holds, or would hold, Path.
int OpenFolderOf(const char* Path) {
  const std::string_view Whole(Path);
  const std::size_t Slash = Whole.rfind('/');
  if (Slash == std::string_view::npos) return ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  std::array<char, 4096> Folder{};
  const std::size_t Length = Slash == 0 ? 1 : Slash;
  if (Length >= Folder.size()) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(Folder.data(), Path, Length);
  return ::open(Folder.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

// flock locks belong to the open file, so that a second run, which opens
// the file anew, is refused, and the lock ends with this program however it
// ends.
int LockForEditing(const char* Path, SystemFile& Held) {
  SystemFile Opened(::open(Path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!Opened.IsOpen()) {
    if (errno != ENOENT) return errno;
    Opened = SystemFile(OpenFolderOf(Path));
    if (!Opened.IsOpen()) return errno;
  }
  if (::flock(static_cast<int>(Opened.Get()), LOCK_EX | LOCK_NB) != 0) return errno;
  Held = std::move(Opened);
  return 0;
}

int LockTakenError() { return EWOULDBLOCK; }

int StampOf(const char* Path, FileStamp& Stamp) {
  struct stat Facts {};
  Stamp = {};
  if (::stat(Path, &Facts) != 0) return errno == ENOENT ? 0 : errno;
  constexpr std::int64_t Billion = 1000000000;
  Stamp.Exists = true;
  Stamp.Identity = {static_cast<std::uint64_t>(Facts.st_dev), static_cast<std::uint64_t>(Facts.st_ino)};
  Stamp.Size = static_cast<std::uint64_t>(Facts.st_size);
  Stamp.Modified = static_cast<std::int64_t>(Facts.st_mtim.tv_sec) * Billion + Facts.st_mtim.tv_nsec;
  Stamp.Changed = static_cast<std::int64_t>(Facts.st_ctim.tv_sec) * Billion + Facts.st_ctim.tv_nsec;
  return 0;
}
