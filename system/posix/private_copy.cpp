// SPDX-License-Identifier: MIT
#include "system/private_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "system/posix/directory.h"

namespace {

// The signals whose default action ends the program and that a user or the
// system sends to end it; each removes the copy first.
constexpr std::array Terminations = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

// What the handler removes: set before Armed, and read only while it is.
std::array<char, 4096> HandlerFolder;
volatile sig_atomic_t Armed = 0;
std::array<struct sigaction, Terminations.size()> Before;

/// Removes every name in the folder and the folder itself. Safe in a signal
/// handler.
void RemoveFolder(const char* Folder) {
  const int Directory = ::open(Folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (Directory >= 0) {
    (void)ForEachName(Directory, [&](const char* Name) {
      if (std::strcmp(Name, ".") != 0 && std::strcmp(Name, "..") != 0) (void)::unlinkat(Directory, Name, 0);
    });
    (void)::close(Directory);
  }
  (void)::rmdir(Folder);
}

/// Removes the copy, then ends the program as Signal would have.
void RemoveAndEnd(int Signal) {
  if (Armed != 0) RemoveFolder(HandlerFolder.data());
  struct sigaction Default {};
  Default.sa_handler = SIG_DFL;
  (void)::sigemptyset(&Default.sa_mask);
  (void)::sigaction(Signal, &Default, nullptr);
  // Held until the handler returns, and then acting as it would have.
  (void)::raise(Signal);
}

void Arm(std::string_view Folder) {
  std::memcpy(HandlerFolder.data(), Folder.data(), Folder.size());
  HandlerFolder[Folder.size()] = '\0';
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

/// The system's temporary folder: TMPDIR when it names one absolutely, else
/// /tmp.
std::string_view TemporaryFolder() {
  const char* Named = std::getenv("TMPDIR");  // NOLINT(concurrency-mt-unsafe): one thread
  if (Named != nullptr && Named[0] == '/') return Named;
  return "/tmp";
}

}  // namespace

std::string_view LastComponent(std::string_view Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string_view::npos ? Path : Path.substr(Slash + 1);
}

int PrivateCopy::Create(std::string_view Name, SystemFile& Writing) {
  constexpr std::string_view Template = "/tarquel-edit.XXXXXX";
  const std::string_view Folder = TemporaryFolder();
  if (Made) return EEXIST;
  if (Name.empty() || Name.find('/') != std::string_view::npos || Name == "." || Name == "..") return EINVAL;
  if (Folder.size() + Template.size() + 1 + Name.size() + 1 > FilePath.size()) return ENAMETOOLONG;
  char* End = std::copy(Folder.begin(), Folder.end(), FilePath.data());
  End = std::copy(Template.begin(), Template.end(), End);
  *End = '\0';
  // mkdtemp makes the folder with mode 0700.
  if (::mkdtemp(FilePath.data()) == nullptr) return errno;
  FolderLength = static_cast<std::size_t>(End - FilePath.data());
  Made = true;
  Arm({FilePath.data(), FolderLength});
  *End++ = '/';
  End = std::copy(Name.begin(), Name.end(), End);
  *End = '\0';
  Writing = SystemFile(::open(FilePath.data(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!Writing.IsOpen()) {
    const int Error = errno;
    Remove();
    return Error;
  }
  return 0;
}

void PrivateCopy::Remove() {
  if (!Made) return;
  Made = false;
  RemoveFolder(HandlerFolder.data());
  Disarm();
}

void PrivateCopy::Keep() {
  if (!Made) return;
  Made = false;
  Disarm();
}
