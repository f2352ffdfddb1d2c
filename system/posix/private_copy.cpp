// SPDX-License-Identifier: MIT
#include "system/private_copy.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "system/posix/directory.h"
#include "system/temporary_name.h"

namespace {

// The signals whose default action ends the program and that a user or the
// system sends to end it; each removes the copy first, or keeps an edit.
constexpr std::array Terminations = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

// How often the folder is emptied again when a name reappears in it before
// it is removed: the editor, still running, may make the copy anew.
constexpr int MaxEmptyings = 64;

// What the handler works on: set before Armed, and read only while it is.
// The folder is reached through descriptors, never by its path again.
int Base = -1;    // the temporary folder that holds the copy's folder
int Folder = -1;  // the copy's folder, open for reading its names
std::array<char, 32> FolderName;
std::array<char, NAME_MAX + 1> CopyName;
volatile sig_atomic_t Armed = 0;
// The bytes the copy was given, once KeepEditOnSignal has named them, and
// the report of an edit kept by a signal.
const char* OriginalBytes = nullptr;
std::size_t OriginalSize = 0;
std::array<char, 4096> Report;
std::size_t ReportSize = 0;
std::array<struct sigaction, Terminations.size()> Before;

/// The termination signals, held while the folder is made and the handler
/// set, so that none lands between the two; the destructor lets them in.
class TerminationsBlocked {
 public:
  TerminationsBlocked() {
    sigset_t Held;
    (void)::sigemptyset(&Held);
    for (const int Signal : Terminations) (void)::sigaddset(&Held, Signal);
    Error = ::sigprocmask(SIG_BLOCK, &Held, &Previous) == 0 ? 0 : errno;
  }
  ~TerminationsBlocked() {
    if (Error == 0) (void)::sigprocmask(SIG_SETMASK, &Previous, nullptr);
  }
  TerminationsBlocked(const TerminationsBlocked&) = delete;
  TerminationsBlocked& operator=(const TerminationsBlocked&) = delete;
  int Error = 0;

 private:
  sigset_t Previous{};
};

/// Whether a regular file at the copy's name holds other bytes than the
/// original (true too when it cannot be told). Safe in a signal handler.
bool HoldsEdit() {
  if (OriginalBytes == nullptr) return false;
  const int Copy = ::openat(Folder, CopyName.data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (Copy < 0) return errno != ENOENT && errno != ELOOP && errno != ENXIO;
  struct stat Facts {};
  bool Differs = ::fstat(Copy, &Facts) != 0 ||
                 (S_ISREG(Facts.st_mode) && static_cast<std::uint64_t>(Facts.st_size) != OriginalSize);
  std::array<char, 4096> Block;
  for (std::size_t At = 0; !Differs && S_ISREG(Facts.st_mode);) {
    const ssize_t Got = ::read(Copy, Block.data(), Block.size());
    if (Got < 0 && errno == EINTR) continue;
    if (Got <= 0) {
      Differs = Got < 0 || At != OriginalSize;
      break;
    }
    const auto Size = static_cast<std::size_t>(Got);
    Differs = Size > OriginalSize - At || std::memcmp(Block.data(), OriginalBytes + At, Size) != 0;
    At += Size;
  }
  (void)::close(Copy);
  return Differs;
}

/// Removes every name in the folder, then the folder; false when a name
/// appeared meanwhile and the folder stands still. Safe in a signal handler.
bool EmptyAndRemove() {
  if (::lseek(Folder, 0, SEEK_SET) == 0) {
    (void)ForEachName(Folder, [&](const char* Name) {
      if (std::strcmp(Name, ".") == 0 || std::strcmp(Name, "..") == 0) return;
      if (::unlinkat(Folder, Name, 0) != 0 && errno == EISDIR) (void)::unlinkat(Folder, Name, AT_REMOVEDIR);
    });
  }
  return ::unlinkat(Base, FolderName.data(), AT_REMOVEDIR) == 0 || errno != ENOTEMPTY;
}

/// Removes the copy's folder, or, once the copy holds an edit, keeps it and
/// reports it; then closes the descriptors. Safe in a signal handler.
void Settle(bool Reporting) {
  for (int Emptying = 0; Emptying < MaxEmptyings; ++Emptying) {
    if (HoldsEdit()) {
      // Nothing is left to do when the report cannot be written.
      if (Reporting && ::write(STDERR_FILENO, Report.data(), ReportSize) < 0) break;
      break;
    }
    if (EmptyAndRemove()) break;
  }
}

void CloseFolders() {
  (void)::close(Folder);
  (void)::close(Base);
  Folder = -1;
  Base = -1;
  OriginalBytes = nullptr;
}

/// Removes the copy or keeps an edit, then ends the program as Signal would
/// have.
void RemoveAndEnd(int Signal) {
  if (Armed != 0) Settle(true);
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  (void)::sigemptyset(&Default.sa_mask);
  (void)::sigaction(Signal, &Default, nullptr);
  // Held until the handler returns, and then acting as it would have.
  (void)::raise(Signal);
}

void Arm() {
  Armed = 1;
  struct sigaction Handler {};
  Handler.sa_handler = RemoveAndEnd;
  (void)::sigfillset(&Handler.sa_mask);
  for (std::size_t I = 0; I < Terminations.size(); ++I) {
    (void)::sigaction(Terminations[I], nullptr, &Before[I]);
    // A signal the program was started with ignored stays ignored.
    if (Before[I].sa_handler != SIG_IGN) (void)::sigaction(Terminations[I], &Handler, nullptr);
  }
}

void Disarm() {
  for (std::size_t I = 0; I < Terminations.size(); ++I) (void)::sigaction(Terminations[I], &Before[I], nullptr);
  Armed = 0;
}

/// Whether only the runner or root may change what the folder Facts holds:
/// one of them owns it, and nobody else may write it unless it is sticky.
bool OnlyOurs(const struct stat& Facts) {
  const uid_t Runner = ::geteuid();
  if (Facts.st_uid != Runner && Facts.st_uid != 0) return false;
  return (Facts.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (Facts.st_mode & S_ISVTX) != 0;
}

/// Opens the folder Path, one component at a time from the root, into
/// Opened, when it and every folder on its way pass OnlyOurs and none is a
/// symbolic link: nobody else can then make the name lead elsewhere.
/// Returns 0, UnsafeFolderError or the error number.
int OpenSafeFolder(std::string_view Path, int& Opened) {
  int Directory = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  for (std::size_t At = 0;;) {
    if (Directory < 0) return errno;
    struct stat Facts {};
    if (::fstat(Directory, &Facts) != 0 || !OnlyOurs(Facts)) {
      const int Error = errno;
      (void)::close(Directory);
      return Facts.st_mode == 0 ? Error : UnsafeFolderError;
    }
    At = Path.find_first_not_of('/', At);
    if (At == std::string_view::npos) break;
    const std::size_t End = std::min(Path.find('/', At), Path.size());
    std::array<char, NAME_MAX + 1> Name{};
    if (End - At >= Name.size()) {
      (void)::close(Directory);
      return ENAMETOOLONG;
    }
    std::memcpy(Name.data(), Path.data() + At, End - At);
    At = End;
    const int Inner = ::openat(Directory, Name.data(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int Error = errno;
    (void)::close(Directory);
    // O_PATH with O_NOFOLLOW opens a link itself, which O_DIRECTORY refuses.
    if (Inner < 0) return Error == ENOTDIR || Error == ELOOP ? UnsafeFolderError : Error;
    Directory = Inner;
  }
  Opened = Directory;
  return 0;
}

/// Makes a new folder "tarquel-edit." and six random letters or digits in
/// the folder Within, mode 0700, and puts its name in Name.
int MakeFolder(int Within, std::array<char, 32>& Name) {
  constexpr std::string_view Stem = "tarquel-edit.";
  constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // Six letters give fewer names than the temporary files' 64 bits, so
  // more of them are tried.
  constexpr int Tries = 100;
  return RetryWhileTaken(
      Tries,
      [&] {
        std::array<unsigned char, 6> Bits{};
        if (::getrandom(Bits.data(), Bits.size(), 0) != static_cast<ssize_t>(Bits.size())) return errno;
        char* End = std::copy(Stem.begin(), Stem.end(), Name.data());
        for (const unsigned char Bit : Bits) *End++ = Letters[Bit % Letters.size()];
        *End = '\0';
        return ::mkdirat(Within, Name.data(), 0700) == 0 ? 0 : errno;
      },
      [](int Error) { return Error == EEXIST; });
}

/// Opens the temporary folder into Within and names it in Chosen: $TMPDIR
/// when it names a folder absolutely and is safe, else /tmp. Returns 0,
/// UnsafeFolderError (Chosen then the folder refused last) or the error
/// number.
int OpenTemporaryFolder(std::string_view& Chosen, int& Within) {
  const char* Named = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): one thread
  const std::array<std::string_view, 2> Candidates = {Named != nullptr && Named[0] == '/' ? Named : "", "/tmp"};
  int Error = 0;
  for (const std::string_view Candidate : Candidates) {
    if (Candidate.empty()) continue;
    Chosen = Candidate;
    Error = OpenSafeFolder(Candidate, Within);
    if (Error == 0) break;
  }
  return Error;
}

}  // namespace

int PrivateCopy::Create(std::string_view Name, SystemFile& Writing) {
  if (Made) return EEXIST;
  if (!IsCopyName(Name)) return EINVAL;
  if (Name.size() >= CopyName.size()) return ENAMETOOLONG;
  std::string_view Chosen;
  int Within = -1;
  int Error = OpenTemporaryFolder(Chosen, Within);
  const std::size_t Needed = Chosen.size() + 1 + FolderName.size() + 1 + Name.size() + 1;
  if (Error == UnsafeFolderError && Chosen.size() < FilePath.size()) {
    *std::copy(Chosen.begin(), Chosen.end(), FilePath.data()) = '\0';
  }
  if (Error == 0 && Needed > FilePath.size()) Error = ENAMETOOLONG;
  if (Error != 0) {
    if (Within >= 0) (void)::close(Within);
    return Error;
  }
  const TerminationsBlocked Blocked;
  if (Blocked.Error != 0) {
    (void)::close(Within);
    return Blocked.Error;
  }
  Base = Within;
  Error = MakeFolder(Base, FolderName);
  if (Error == 0) {
    Folder = ::openat(Base, FolderName.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (Folder < 0) {
      Error = errno;
      (void)::unlinkat(Base, FolderName.data(), AT_REMOVEDIR);
    }
  }
  if (Error != 0) {
    CloseFolders();
    return Error;
  }
  *std::copy(Name.begin(), Name.end(), CopyName.data()) = '\0';
  Made = true;
  Arm();
  char* End = std::copy(Chosen.begin(), Chosen.end(), FilePath.data());
  *End++ = '/';
  End = std::copy(FolderName.data(), FolderName.data() + std::strlen(FolderName.data()), End);
  FolderLength = static_cast<std::size_t>(End - FilePath.data());
  *End++ = '/';
  End = std::copy(Name.begin(), Name.end(), End);
  *End = '\0';
  Writing = SystemFile(::openat(Folder, CopyName.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!Writing.IsOpen()) {
    Error = errno;
    Remove();
    return Error;
  }
  return 0;
}

int PrivateCopy::OpenToRead(SystemFile& File) const {
  if (!Made) return EBADF;
  SystemFile Opened(::openat(Folder, CopyName.data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!Opened.IsOpen()) return errno == ELOOP || errno == ENXIO ? NotRegularError : errno;
  struct stat Facts {};
  if (::fstat(static_cast<int>(Opened.Get()), &Facts) != 0) return errno;
  if (S_ISDIR(Facts.st_mode)) return EISDIR;
  if (!S_ISREG(Facts.st_mode)) return NotRegularError;
  File = std::move(Opened);
  return 0;
}

void PrivateCopy::KeepEditOnSignal(std::string_view Original, std::string_view Text) {
  if (!Made) return;
  const TerminationsBlocked Blocked;
  ReportSize = Text.copy(::Report.data(), ::Report.size());
  OriginalSize = Original.size();
  OriginalBytes = Original.data();
}

void PrivateCopy::Remove() {
  if (!Made) return;
  Made = false;
  const TerminationsBlocked Blocked;
  OriginalBytes = nullptr;
  Settle(false);
  Disarm();
  CloseFolders();
}

void PrivateCopy::Keep() {
  if (!Made) return;
  Made = false;
  const TerminationsBlocked Blocked;
  Disarm();
  CloseFolders();
}
