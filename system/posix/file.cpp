// SPDX-License-Identifier: MIT
#include "system/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "system/error_text.h"
#include "system/posix/directory.h"

namespace {

// Carries out the portable file operations with POSIX calls and reports failures as errno values,
// or as ShortWriteError for a partial write. Opening a file and searching a directory keep the
// descriptor in a SystemFile, so an early error return closes it. ErrorReason turns the numbers
// back into text.
int Fd(NativeHandle Handle) { return static_cast<int>(Handle); }

char FoldCase(char Ch) { return Ch >= 'a' && Ch <= 'z' ? static_cast<char>(Ch - 'a' + 'A') : Ch; }

bool SameButCase(std::string_view Left, std::string_view Right) {
  if (Left.size() != Right.size()) return false;
  for (std::size_t I = 0; I < Left.size(); ++I) {
    if (FoldCase(Left[I]) != FoldCase(Right[I])) return false;
  }
  return true;
}

}  // namespace

NativeHandle StandardOutput() { return STDOUT_FILENO; }
NativeHandle StandardError() { return STDERR_FILENO; }

int CloseHandleOf(NativeHandle Handle) { return ::close(Fd(Handle)) == 0 ? 0 : errno; }

int WriteBytes(NativeHandle Handle, const void* Bytes, std::size_t Size) {
  for (;;) {
    const ssize_t Written = ::write(Fd(Handle), Bytes, Size);
    if (Written >= 0) return static_cast<std::size_t>(Written) == Size ? 0 : ShortWriteError;
    // A write gives EINTR only when nothing was stored, so repeating the whole call cannot write
    // bytes twice.
    if (errno != EINTR) return errno;
  }
}

int ReadBytes(NativeHandle Handle, std::span<char> Room, std::size_t& Got) {
  for (;;) {
    const ssize_t Size = ::read(Fd(Handle), Room.data(), Room.size());
    if (Size >= 0) {
      Got = static_cast<std::size_t>(Size);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int DirectoryError() { return EISDIR; }

int QueryFile(NativeHandle Handle, FileStatus& Status) {
  struct stat Facts {};
  if (::fstat(Fd(Handle), &Facts) != 0) return errno;
  Status.Kind = S_ISREG(Facts.st_mode)   ? FileKind::Regular
                : S_ISDIR(Facts.st_mode) ? FileKind::Directory
                                         : FileKind::Other;
  // st_size is signed; a negative one would turn into a huge size in the cast.
  Status.Size = Facts.st_size > 0 ? static_cast<std::uint64_t>(Facts.st_size) : 0;
  Status.Identity = {static_cast<std::uint64_t>(Facts.st_dev), static_cast<std::uint64_t>(Facts.st_ino)};
  return 0;
}

int OpenForReading(const char* Path, SystemFile& File, FileStatus* Status) {
  SystemFile Opened(::openat(AT_FDCWD, Path, O_RDONLY | O_CLOEXEC));
  if (!Opened.IsOpen()) return errno;
  // A directory opens without error but has no bytes to read.
  FileStatus Facts;
  if (const int Error = QueryFile(Opened.Get(), Facts); Error != 0) return Error;
  if (Facts.Kind == FileKind::Directory) return EISDIR;
  // File is touched only after the checks have passed, so a failure leaves the caller's handle as
  // it was.
  File = std::move(Opened);
  if (Status != nullptr) *Status = Facts;
  return 0;
}

std::string_view ErrorReason(int ErrorNumber, std::span<char> Room) {
  // Tested first because 101 is also an errno on Linux (ENETUNREACH), whose text would be returned
  // instead.
  if (ErrorNumber == ShortWriteError) return "short write";
  // The C library's own English text, whatever the locale says.
  if (const char* Text = ::strerrordesc_np(ErrorNumber)) return Text;
  return UnknownErrorReason(ErrorNumber, Room);
}

int FindOtherCase(const char* Directory, std::string_view Name, std::span<char> Smallest, OtherCase& Found) {
  Found = {};
  SystemFile Listed(::openat(AT_FDCWD, Directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!Listed.IsOpen()) return errno;
  // This views Smallest's own memory, so it shows whatever name was copied there last.
  const std::string_view First(Smallest.data(), Name.size());
  const int Error = ForEachName(Fd(Listed.Get()), [&](const char* Entry) {
    const std::string_view Seen = Entry;
    if (Seen == Name) {
      Found.Exact = true;
    } else if (SameButCase(Seen, Name)) {
      // The first match is copied without looking at First, which holds no name yet. The copy fits
      // because SameButCase has found the lengths equal. For "readme", meeting "Readme" and then
      // "README" leaves "README", as 'E' sorts before 'e', with Count 2.
      if (Found.Count++ == 0 || Seen < First) Seen.copy(Smallest.data(), Seen.size());
    }
  });
  if (Error != 0) return Error;
  return Listed.Close();
}
