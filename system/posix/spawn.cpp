// SPDX-License-Identifier: MIT
#include "system/spawn.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

extern char** environ;  // NOLINT(readability-redundant-declaration): unistd.h declares it only for _GNU_SOURCE

namespace {

ProgramEnd NotStarted(int Error) { return {ProgramEnd::Way::NotStarted, Error}; }

/// The two keyboard signals, ignored here while the program runs and set
/// back when it ends.
class KeyboardSignalsIgnored {
 public:
  KeyboardSignalsIgnored() {
    struct sigaction Ignore {};
    Ignore.sa_handler = SIG_IGN;
    ::sigemptyset(&Ignore.sa_mask);
    Error = ::sigaction(SIGINT, &Ignore, &Interrupt) == 0 && ::sigaction(SIGQUIT, &Ignore, &Quit) == 0 ? 0 : errno;
  }
  ~KeyboardSignalsIgnored() {
    (void)::sigaction(SIGINT, &Interrupt, nullptr);
    (void)::sigaction(SIGQUIT, &Quit, nullptr);
  }
  KeyboardSignalsIgnored(const KeyboardSignalsIgnored&) = delete;
  KeyboardSignalsIgnored& operator=(const KeyboardSignalsIgnored&) = delete;

  /// The signals the program is to start with at their default action: the
  /// two, unless this program found one ignored (under nohup, say).
  [[nodiscard]] int ToDefault(sigset_t& Set) const {
    if (::sigemptyset(&Set) != 0) return errno;
    if (Interrupt.sa_handler != SIG_IGN && ::sigaddset(&Set, SIGINT) != 0) return errno;
    if (Quit.sa_handler != SIG_IGN && ::sigaddset(&Set, SIGQUIT) != 0) return errno;
    return 0;
  }

  int Error = 0;

 private:
  struct sigaction Interrupt {};
  struct sigaction Quit {};
};

/// posix_spawnattr_t, destroyed at the end.
struct SpawnAttributes {
  posix_spawnattr_t Attributes{};
  int Error = ::posix_spawnattr_init(&Attributes);
  SpawnAttributes() = default;
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() {
    if (Error == 0) (void)::posix_spawnattr_destroy(&Attributes);
  }
};

}  // namespace

ProgramEnd RunAndWait(std::span<const char* const> Words) {
  constexpr std::size_t MaxWords = 64;
  if (Words.empty() || Words.size() > MaxWords) return NotStarted(E2BIG);
  std::array<char*, MaxWords + 1> Argv{};
  for (std::size_t I = 0; I < Words.size(); ++I) Argv[I] = const_cast<char*>(Words[I]);  // NOLINT: exec's old type

  const KeyboardSignalsIgnored Keyboard;
  if (Keyboard.Error != 0) return NotStarted(Keyboard.Error);
  SpawnAttributes Spawn;
  if (Spawn.Error != 0) return NotStarted(Spawn.Error);
  sigset_t ToDefault;
  if (const int Error = Keyboard.ToDefault(ToDefault); Error != 0) return NotStarted(Error);
  if (const int Error = ::posix_spawnattr_setsigdefault(&Spawn.Attributes, &ToDefault); Error != 0) {
    return NotStarted(Error);
  }
  if (const int Error = ::posix_spawnattr_setflags(&Spawn.Attributes, POSIX_SPAWN_SETSIGDEF); Error != 0) {
    return NotStarted(Error);
  }
  pid_t Child = 0;
  if (const int Error = ::posix_spawnp(&Child, Argv[0], nullptr, &Spawn.Attributes, Argv.data(), environ); Error != 0) {
    return NotStarted(Error);
  }
  int Status = 0;
  while (::waitpid(Child, &Status, 0) < 0) {
    if (errno != EINTR) return NotStarted(errno);
  }
  if (WIFSIGNALED(Status)) return {ProgramEnd::Way::Killed, WTERMSIG(Status)};
  return {ProgramEnd::Way::Exited, WEXITSTATUS(Status)};
}

bool IsNoSuchProgram(int Error) { return Error == ENOENT; }

// No command interpreter reads the arguments here.
UnsafeArgument UnsafeArgumentOf(int /*Error*/) { return {}; }

const char* EnvironmentValue(const char* Name) { return std::getenv(Name); }  // NOLINT(concurrency-mt-unsafe)

std::string_view SignalName(int Signal) {
  const char* Text = ::sigdescr_np(Signal);
  return Text != nullptr ? Text : "";
}
