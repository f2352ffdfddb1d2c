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

int Fd(const SystemFile& File) { return static_cast<int>(File.Get()); }

/// Opens Path with Access when it leads to a regular file. What it leads to
/// is looked at first through a descriptor that opens nothing, so that a
/// FIFO is never waited on and a device never opened; a name swapped in
/// between is judged again once open, and O_NONBLOCK keeps that open from
/// waiting.
int OpenRegular(const char* Path, int Access, SystemFile& File) {
  const SystemFile Found(::open(Path, O_PATH | O_CLOEXEC));
  if (!Found.IsOpen()) return errno;
  const auto Judge = [](const SystemFile& Open) {
    struct stat Facts {};
    if (::fstat(Fd(Open), &Facts) != 0) return errno;
    if (S_ISDIR(Facts.st_mode)) return EISDIR;
    return S_ISREG(Facts.st_mode) ? 0 : NotRegularError;
  };
  if (const int Error = Judge(Found); Error != 0) return Error;
  SystemFile Opened(::open(Path, Access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!Opened.IsOpen()) return errno;
  if (const int Error = Judge(Opened); Error != 0) return Error;
  File = std::move(Opened);
  return 0;
}

/// The write lock of the whole open file, as F_OFD_SETLK and F_OFD_GETLK
/// take it.
struct flock WholeFile() {
  struct flock Lock {};
  Lock.l_type = F_WRLCK;
  Lock.l_whence = SEEK_SET;
  return Lock;
}

}  // namespace

// The lock belongs to the open file, so that a second run, which opens the
// file anew, is refused, and the lock ends with this program however it
// ends. A write lock needs a descriptor open for writing: someone who may
// only read the file cannot hold it (flock would let him).
int LockForEditing(const char* Path, SystemFile& Held) {
  SystemFile Opened;
  const int Error = OpenRegular(Path, O_WRONLY, Opened);
  if (Error == ENOENT) {
    // No file yet: the folder is locked, with flock, as a folder cannot be
    // opened for writing.
    SystemFile Folder(OpenFolderOf(Path));
    if (!Folder.IsOpen()) return errno;
    if (::flock(Fd(Folder), LOCK_EX | LOCK_NB) != 0) return errno;
    Held = std::move(Folder);
    return 0;
  }
  // The read that follows, or the save, says why such a file is not edited.
  if (Error != 0) return 0;
  for (int Try = 0; Try < 3; ++Try) {
    struct flock Lock = WholeFile();
    if (::fcntl(Fd(Opened), F_OFD_SETLK, &Lock) == 0) {
      Held = std::move(Opened);
      return 0;
    }
    if (errno != EAGAIN && errno != EACCES) return errno;
    struct flock Holder = WholeFile();
    if (::fcntl(Fd(Opened), F_OFD_GETLK, &Holder) != 0) return errno;
    // A read lock is another program's reading, which a replacement by
    // rename does not disturb, and no editing run's: none holds one.
    if (Holder.l_type == F_RDLCK) return 0;
    if (Holder.l_type == F_WRLCK) return EWOULDBLOCK;
    // Released in between: try again.
  }
  return EWOULDBLOCK;
}

int OpenEventFile(const char* Path, SystemFile& File) { return OpenRegular(Path, O_RDONLY, File); }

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
