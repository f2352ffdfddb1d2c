// SPDX-License-Identifier: MIT
#include "tests/test_support.h"

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace {

/// The file system's form of the UTF-8 name Path.
std::filesystem::path PathOf(const std::string& Path) {
  // The char8_t string makes the path read the bytes as UTF-8; from plain char, Windows would
  // decode them in its own narrow code page.
  return {std::u8string(reinterpret_cast<const char8_t*>(Path.data()), Path.size())};
}

std::string Utf8Of(const std::filesystem::path& Path) {
  const std::u8string Text = Path.u8string();
  return {reinterpret_cast<const char*>(Text.data()), Text.size()};
}

}  // namespace

#if !defined(_WIN32)

namespace {

/// Sets the action of Signal to Handler (SIG_DFL or SIG_IGN). Returns false
/// on failure; the two signals below SIGRTMIN that the C library keeps for
/// its threads, which it refuses to set, count as set.
bool SetAction(int Signal, void (*Handler)(int)) {
  struct sigaction Action {};
  Action.sa_handler = Handler;
  // With glibc, where SIGRTMIN is 34, this lets 32 and 33 pass. EINVAL for a number outside that
  // gap still counts as a failure.
  return ::sigaction(Signal, &Action, nullptr) == 0 || (Signal > 31 && Signal < SIGRTMIN && errno == EINVAL);
}

}  // namespace

#endif

#if defined(_WIN32)

// Short folder names, since Wine starts a program whose working folder is
// longer than about 256 characters in C:\windows instead.
TempDir::TempDir() {
  const std::filesystem::path Base = std::filesystem::temp_directory_path();
  static unsigned Count = 0;
  // create_directory returns false for a name that already exists, and the next Count is tried;
  // other errors throw. The process number is cut to five digits, so 123456 gives "tq23456-0", and
  // two processes may start from the same name.
  for (;;) {
    const std::string Name = "tq" + std::to_string(::GetCurrentProcessId() % 100000) + "-" + std::to_string(Count++);
    if (std::filesystem::create_directory(Base / Name)) {
      Root = Utf8Of(Base / Name);
      break;
    }
  }
}

#else

TempDir::TempDir() {
  const char* Base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp replaces the six X in place, so Template must be a
  // writable string and holds the real name afterwards.
  std::string Template = std::string(Base != nullptr && *Base != '\0' ? Base : "/tmp") + "/tarquel-test-XXXXXX";
  if (::mkdtemp(Template.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  Root = Template;
}

#endif

TempDir::~TempDir() {
  std::error_code Ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(PathOf(Root), Ignored);
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> Result;
  for (const auto& Entry : std::filesystem::directory_iterator(PathOf(Root))) {
    Result.push_back(Utf8Of(Entry.path().filename()));
  }
  // A directory iterator gives entries in no particular order, so they are sorted for tests to
  // compare with a fixed list.
  std::sort(Result.begin(), Result.end());
  return Result;
}

#if defined(_WIN32)

WorkingDirectory::WorkingDirectory(const std::string& Dir) : Previous(Utf8Of(std::filesystem::current_path())) {
  std::filesystem::current_path(PathOf(Dir));
}

WorkingDirectory::~WorkingDirectory() { std::filesystem::current_path(PathOf(Previous)); }

#else

// The old directory is kept as a descriptor, not a name, so the way back works even if that
// directory is renamed meanwhile. It has to be opened before chdir.
WorkingDirectory::WorkingDirectory(const std::string& Dir) : Previous(::open(".", O_RDONLY | O_DIRECTORY)) {
  if (Previous < 0 || ::chdir(Dir.c_str()) != 0) throw std::runtime_error("chdir failed");
}

WorkingDirectory::~WorkingDirectory() {
  // A destructor cannot report this by throwing, and going on would run the following tests in the
  // wrong directory.
  if (::fchdir(Previous) != 0) std::abort();
  ::close(Previous);
}

#endif

void WriteFile(const std::string& Path, const std::string& Bytes) {
  std::ofstream Out(PathOf(Path), std::ios::binary | std::ios::trunc);
  Out << Bytes;
  // Flushing here brings out write errors that the stream's destructor would swallow. A failed
  // open is caught too, since the stream is then already in a failed state.
  if (!Out.flush()) throw std::runtime_error("cannot write " + Path);
}

SystemFile CreateCaptureFile(const std::string& Path) {
#if defined(_WIN32)
  HANDLE File = ::CreateFileW(PathOf(Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  return SystemFile(reinterpret_cast<NativeHandle>(File));
#else
  // O_CLOEXEC keeps the descriptor out of programs started by exec while the capture is open.
  return SystemFile(::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
#endif
}

std::string FromConsole(const std::string& Text) {
  std::string Lines;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    // The carriage return is dropped just before a line feed, so "a\r\nb" becomes "a\nb" and a
    // lone one stays. Where Nl is "\n", neither condition holds and the text is copied unchanged.
    if (Nl == "\r\n" && Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') continue;
    if (Nl == "\r\n" && Text[I] == '\n' && (I == 0 || Text[I - 1] != '\r')) {
      ADD_FAILURE() << "a line ends in a bare line feed at byte " << I;
    }
    Lines += Text[I];
  }
  return Lines;
}

std::string ReadFile(const std::string& Path) {
  std::ifstream In(PathOf(Path), std::ios::binary);
  // The marker lets a test tell a file that cannot be opened from an empty one without an
  // exception.
  if (!In) return "<missing>";
  std::ostringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

#if !defined(_WIN32)
bool RunningAsRoot() { return ::geteuid() == 0 && !UnderFakeroot(); }

bool UnderFakeroot() { return std::getenv("FAKEROOTKEY") != nullptr; }

void PrepareShared(const TempDir& Dir) {
  // mkdtemp creates the directory with mode 0700, which would keep other users out. Setting both
  // modes by chmod also makes them independent of the umask.
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0777), 0);
  WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
  ASSERT_EQ(::chmod((Dir / "qarl.cfg").c_str(), 0644), 0);
}
#endif

// Before is declared last, so Bits and Count are ready by the time the source that points at this
// object is installed. The object must stay where it is, hence the deleted copies.
ScriptedTemporaryBits::ScriptedTemporaryBits(std::vector<TemporaryBits> Script)
    : Bits(std::move(Script)), Before(SetTemporaryBitsSource({&ScriptedTemporaryBits::Next, this})) {}

// Puts back whatever source was there at construction, so nested guards have to end in reverse
// order.
ScriptedTemporaryBits::~ScriptedTemporaryBits() { (void)SetTemporaryBitsSource(Before); }

int ScriptedTemporaryBits::Next(void* Context, TemporaryBits& Out) {
  auto& Self = *static_cast<ScriptedTemporaryBits*>(Context);
  // With a script of two entries, calls one to four take entries 0, 1, 1, 1. The script must hold
  // at least one entry, as the last index is its size less one.
  Out = Self.Bits[std::min(Self.Count, Self.Bits.size() - 1)];
  ++Self.Count;
  return 0;
}

std::string TemporaryNameFor(const TemporaryBits& Bits) {
  const auto Name = TemporaryNameOf<char>(Bits);
  return {Name.data(), Name.size()};
}

std::string Bytes(const ScheduleBytes& Schedule) { return {Schedule.begin(), Schedule.end()}; }

std::string OldSchedule() {
  std::string Old(40, '\0');
  // Gives 0xA0 up to 0xC7, each byte different, so a shifted or partly overwritten schedule shows
  // in a comparison.
  for (std::size_t I = 0; I < Old.size(); ++I) Old[I] = static_cast<char>(0xA0 + I);
  return Old;
}

#if defined(_WIN32)
Stopped StopOf(const std::function<void()>& F, NativeHandle Console) {
  // The parent names the files after its process and hands the name down to
  // the child, which inherits its environment.
  std::array<char, 512> Name{};
  // A result of 0 means the variable is not set, as in the parent's first call. Once set it stays,
  // so later calls in this process use the same two names again.
  if (::GetEnvironmentVariableA("TARQUEL_STOP_FILES", Name.data(), static_cast<DWORD>(Name.size())) == 0) {
    const std::string Own =
        Utf8Of(std::filesystem::temp_directory_path() / ("tarquel-stop-" + std::to_string(::GetCurrentProcessId())));
    ::SetEnvironmentVariableA("TARQUEL_STOP_FILES", Own.c_str());
    // Copying at most 511 characters into the zeroed array leaves a terminating zero for the
    // conversion below.
    Own.copy(Name.data(), Name.size() - 1);
  }
  const std::string Base = Name.data();
  const auto Child = [&F, &Base, Console] {
    const SystemFile Captured = CreateCaptureFile(Base + ".console");
    const SystemFile Errors = CreateCaptureFile(Base + ".errors");
    DirectConsole(Console == NoHandle ? Captured.Get() : Console, Errors.Get());
    F();
    ::ExitProcess(NoStop);
  };
  Stopped Result;
  // The predicate accepts whatever status the child ended with and hands it out through Result;
  // judging it is left to the caller. The empty pattern likewise accepts any error output.
  EXPECT_EXIT(Child(), ([&Result](int Status) {
                Result.Status = Status;
                return true;
              }),
              "");
  Result.Console = ReadFile(Base + ".console");
  Result.Errors = ReadFile(Base + ".errors");
  std::filesystem::remove(PathOf(Base + ".console"));
  std::filesystem::remove(PathOf(Base + ".errors"));
  return Result;
}
#else
Stopped StopOf(const std::function<void()>& F, NativeHandle Console) {
  TempDir Dir;
  // The child works on a copy of the memory, so what F changes is lost to the parent, and the
  // outcome comes back through the files and the exit status. The child leaves by _exit, which
  // skips destructors: Dir is removed by the parent alone, after reading.
  const pid_t Child = ::fork();
  if (Child == 0) {
    const SystemFile Captured = CreateCaptureFile(Dir / "console");
    const SystemFile Errors = CreateCaptureFile(Dir / "errors");
    DirectConsole(Console == NoHandle ? Captured.Get() : Console, Errors.Get());
    F();
    ::_exit(NoStop);
  }
  Stopped Result;
  if (Child < 0) {
    ADD_FAILURE() << "cannot run the child";
    return Result;
  }
  Result.Status = WaitForChild(Child);
  Result.Console = ReadFile(Dir / "console");
  Result.Errors = ReadFile(Dir / "errors");
  return Result;
}
#endif

std::string FatalMessageOf(const std::function<void()>& F) {
  const Stopped Stop = StopOf(F);
  const std::string Start = "Error: ";
  const std::size_t End = Stop.Console.find(Nl);
  // ErrorBlock("") without its first line is what must follow the message line: a blank line, then
  // the usage texts.
  const std::string Usage = ErrorBlock("").substr(ErrorBlock("").find(Nl) + Nl.size());
  // Status, prefix and the whole rest of the console must match, so extra output before or after
  // the block fails the test. The message is what stands between the prefix and the first line
  // end, and so must be a single line.
  if (Stop.Status != FatalExitStatus || !Stop.Console.starts_with(Start) || End == std::string::npos ||
      Stop.Console.substr(End + Nl.size()) != Usage) {
    ADD_FAILURE() << "no FatalError: status " << Stop.Status << ", console '" << Stop.Console << "'";
    return {};
  }
  return Stop.Console.substr(Start.size(), End - Start.size());
}

RuntimeStop RuntimeStopOf(const std::function<void()>& F, NativeHandle Console) {
  const Stopped Stop = StopOf(F, Console);
  // A runtime error must leave the console untouched. Status and line are returned even after a
  // failure here, and whether the two agree is for the caller to compare.
  if (!Stop.Errors.starts_with("Runtime error ") || !Stop.Console.empty()) {
    ADD_FAILURE() << "no runtime error: status " << Stop.Status << ", errors '" << Stop.Errors << "'";
  }
  return {Stop.Status, Stop.Errors};
}

#if defined(_WIN32)

namespace {

std::wstring Wide(const std::string& Text) {
  const std::filesystem::path Path = PathOf(Text);
  return Path.wstring();
}

/// Appends Word to Line as the C runtime reads it back: in quotes, with
/// the backslashes before a quote doubled and the quote escaped.
void AppendQuoted(std::wstring& Line, const std::wstring& Word) {
  Line += L" \"";
  // Backslashes are counted, not written, until the next character shows whether they need
  // doubling. The word a\"b becomes "a\\\"b" (one backslash gives 2 * 1 + 1), while c\d keeps its
  // single one.
  std::size_t Backslashes = 0;
  for (const wchar_t Ch : Word) {
    if (Ch == L'\\') {
      ++Backslashes;
      continue;
    }
    Line.append(Ch == L'"' ? 2 * Backslashes + 1 : Backslashes, L'\\');
    Backslashes = 0;
    Line += Ch;
  }
  Line.append(2 * Backslashes, L'\\');
  Line += L'"';
}

/// Reads all that the pipe gives until its writers are gone, and closes it.
std::string Drain(HANDLE Pipe) {
  std::string Text;
  std::array<char, 4096> Buffer{};
  DWORD Size = 0;
  // The read fails once the last write handle is closed, so the caller must close its own copies
  // first or this would wait forever.
  while (::ReadFile(Pipe, Buffer.data(), static_cast<DWORD>(Buffer.size()), &Size, nullptr) != 0 && Size > 0) {
    Text.append(Buffer.data(), Size);
  }
  ::CloseHandle(Pipe);
  return Text;
}

}  // namespace

std::wstring CommandLineOf(const std::string& Program, const std::vector<std::string>& Arguments) {
  // The C runtime reads the program name without backslash escapes, so plain quotes do here,
  // unlike for the arguments.
  std::wstring Line = L"\"" + Wide(Program) + L"\"";
  for (const std::string& Argument : Arguments) AppendQuoted(Line, Wide(Argument));
  return Line;
}

Result RunTarquelIn(const TempDir& Dir, const std::vector<std::string>& Arguments, const Options& With) {
  return RunCommandLineIn(With.Within.empty() ? Dir.Path() : Dir / With.Within, With.Program,
                          CommandLineOf(With.Program, Arguments), With.CloseStdout, With.Deadline);
}

Result RunCommandLineIn(const std::string& Folder, const std::string& Program, const std::wstring& CommandLine,
                        bool CloseStdout, int Deadline) {
  // Both ends of each pipe are created inheritable; the read ends are taken out again below, so
  // that the program gets just the write ends.
  SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE OutRead = nullptr;
  HANDLE OutWrite = nullptr;
  HANDLE ErrRead = nullptr;
  HANDLE ErrWrite = nullptr;
  if (::CreatePipe(&OutRead, &OutWrite, &Inherit, 0) == 0 || ::CreatePipe(&ErrRead, &ErrWrite, &Inherit, 0) == 0) {
    return {};
  }
  ::SetHandleInformation(OutRead, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(ErrRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE Null =
      ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW Startup{};
  Startup.cb = sizeof(Startup);
  Startup.dwFlags = STARTF_USESTDHANDLES;
  Startup.hStdInput = Null;
  Startup.hStdOutput = CloseStdout ? nullptr : OutWrite;
  Startup.hStdError = ErrWrite;
  // CreateProcessW may write into the command line it is given, so it gets a copy of its own.
  std::wstring Line = CommandLine;
  const std::wstring Where = Wide(Folder);
  PROCESS_INFORMATION Process{};
  const BOOL Started = ::CreateProcessW(Wide(Program).c_str(), Line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        Where.c_str(), &Startup, &Process);
  ::CloseHandle(OutWrite);
  ::CloseHandle(ErrWrite);
  ::CloseHandle(Null);
  // A watchdog ends the program past the deadline, which closes its pipes.
  bool Late = false;
  std::thread Watchdog;
  if (Started != 0) {
    Watchdog = std::thread([&] {
      if (::WaitForSingleObject(Process.hProcess, static_cast<DWORD>(Deadline) * 1000) == WAIT_TIMEOUT) {
        Late = true;
        ::TerminateProcess(Process.hProcess, 1);
      }
    });
  }
  Result Outcome;
  Outcome.Out = Drain(OutRead);
  Outcome.Err = Drain(ErrRead);
  if (Started == 0) return Outcome;
  // The join makes Late final before it is read and ends the watchdog's use of the process handle
  // before that is closed.
  Watchdog.join();
  DWORD Code = 0;
  // Late comes before the exit code, since the watchdog ends the program with code 1, which a
  // program could also return by itself.
  if (Late) {
    ADD_FAILURE() << "the run had not ended after " << Deadline << " s, and was ended";
    Outcome.Status = TimedOut;
  } else if (::GetExitCodeProcess(Process.hProcess, &Code) != 0) {
    Outcome.Status = static_cast<int>(Code);
  }
  ::CloseHandle(Process.hThread);
  ::CloseHandle(Process.hProcess);
  return Outcome;
}

#else

namespace {

using Clock = std::chrono::steady_clock;

/// The milliseconds left until Deadline, at least 0.
int MillisecondsUntil(Clock::time_point Deadline) {
  // A deadline already past gives 0, which makes poll return at once; a negative number would make
  // it wait without limit. The upper bound keeps the value within an int.
  const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(Left)>(Left, 0, 1 << 30));
}

/// Reads all that the pipes give until their writers are gone, or until
/// Deadline, and closes them. Returns false when the deadline came first.
bool Drain(std::array<int, 2> Fds, std::array<std::string, 2>& Texts, Clock::time_point Deadline) {
  std::array<pollfd, 2> Waits = {{{Fds[0], POLLIN, 0}, {Fds[1], POLLIN, 0}}};
  std::array<char, 4096> Buffer{};
  bool InTime = true;
  while (Waits[0].fd >= 0 || Waits[1].fd >= 0) {
    // Both pipes are watched together, so a program that fills one is not stuck while the other is
    // being read. The time left is worked out anew each round, so interruptions do not extend the
    // deadline.
    const int Ready = ::poll(Waits.data(), Waits.size(), MillisecondsUntil(Deadline));
    if (Ready < 0 && errno == EINTR) continue;
    if (Ready == 0) InTime = false;
    if (Ready <= 0) break;
    for (std::size_t I = 0; I < Waits.size(); ++I) {
      // poll skips negative descriptors, which is how a finished pipe is marked. Hang-ups and
      // errors are reported unasked, and the read below then shows the end.
      if (Waits[I].fd < 0 || Waits[I].revents == 0) continue;
      const ssize_t Size = ::read(Waits[I].fd, Buffer.data(), Buffer.size());
      if (Size > 0) {
        Texts[I].append(Buffer.data(), static_cast<std::size_t>(Size));
      } else if (Size == 0 || errno != EINTR) {
        // End of file or a real error retires the pipe; an interrupted read is tried again in the
        // next round.
        Waits[I].fd = -1;
      }
    }
  }
  for (const int Fd : Fds) ::close(Fd);
  return InTime;
}

/// The status of a child that waitpid reported, as Result.Status counts it.
int StatusOf(int WaitStatus) {
  // Exit code 3 gives 3 and death by SIGKILL (9) gives 1009; exit codes stop at 255, so the two
  // kinds cannot be confused.
  return WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : KilledBy + WTERMSIG(WaitStatus);
}

/// Kills Child, and its process group where it leads one, and reaps it.
void KillChild(pid_t Child) {
  (void)::kill(-Child, SIGKILL);
  (void)::kill(Child, SIGKILL);
  // The child is signalled by its own number as well as by group, since it may not lead a group,
  // or not yet. Reaping it then keeps a zombie from staying behind.
  int Status = 0;
  (void)::waitpid(Child, &Status, 0);
}

/// WaitForChild's wait, until Deadline.
int WaitUntil(pid_t Child, Clock::time_point Deadline, int Seconds) {
  for (;;) {
    int Status = 0;
    // waitpid has no time limit, so it is asked without blocking about once a millisecond. It is
    // asked before the clock is checked, so a child that has already ended is reported with its
    // own status even at the deadline.
    const pid_t Got = ::waitpid(Child, &Status, WNOHANG);
    if (Got == Child) return StatusOf(Status);
    if (Got < 0 && errno != EINTR) {
      ADD_FAILURE() << "cannot wait for child " << Child << ": " << std::strerror(errno);
      return -1;
    }
    if (Clock::now() >= Deadline) {
      KillChild(Child);
      ADD_FAILURE() << "child " << Child << " had not ended after " << Seconds << " s, and was killed";
      return TimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace

namespace {

/// The emulator's words, then Program.
std::vector<std::string> CommandOf(const std::string& Program) {
  std::vector<std::string> Words;
  // Splits at white space, so an emulator may bring its own flags; an empty setting adds no words,
  // and the command is Program alone.
  std::istringstream Emulator(TARQUEL_EMULATOR);
  for (std::string Word; Emulator >> Word;) Words.push_back(Word);
  Words.push_back(Program);
  return Words;
}

/// execvp with Words as the arguments.
void Exec(std::vector<std::string> Words) {
  // The pointers lead into Words, the function's own copy, which lives until the call. execvp
  // needs the null pointer as the end mark.
  std::vector<char*> Argv;
  for (std::string& Word : Words) Argv.push_back(Word.data());
  Argv.push_back(nullptr);
  ::execvp(Argv[0], Argv.data());
}

}  // namespace

// CommandOf adds one word for the program, even an empty one, so more than one means an emulator
// is set.
bool UnderEmulator() { return CommandOf("").size() > 1; }

void ExecProgram(const std::string& Program) { Exec(CommandOf(Program)); }

int WaitForChild(int Child, int Seconds) {
  return WaitUntil(Child, Clock::now() + std::chrono::seconds(Seconds), Seconds);
}

Result RunTarquelIn(const TempDir& Dir, const std::vector<std::string>& Arguments, const Options& With) {
  // The order is wrapper, emulator, program, arguments, so a wrapper such as a tracer starts the
  // emulator where there is one.
  std::vector<std::string> Words = With.Wrapper;
  const std::vector<std::string> Command = CommandOf(With.Program);
  Words.insert(Words.end(), Command.begin(), Command.end());
  Words.insert(Words.end(), Arguments.begin(), Arguments.end());

  int Out[2];
  int Err[2];
  if (::pipe(Out) != 0 || ::pipe(Err) != 0) return {};
  const auto Deadline = Clock::now() + std::chrono::seconds(With.Deadline);
  const pid_t Child = ::fork();
  if (Child == 0) {
    // A process group of its own, so that a run past its deadline is
    // killed with all it started (a wrapper's program, an editor).
    (void)::setpgid(0, 0);
    if (!With.StdoutPath.empty()) {
      ::close(Out[1]);
      // Opened before the chdir below, so a relative path counts from the test runner's directory.
      // Without O_CREAT the file must already exist.
      Out[1] = ::open(With.StdoutPath.c_str(), O_WRONLY);
    }
    if (Out[1] < 0 || ::dup2(Out[1], 1) < 0 || ::dup2(Err[1], 2) < 0 ||
        ::chdir((With.Within.empty() ? Dir.Path() : Dir / With.Within).c_str()) != 0) {
      // The statuses tell failures before the program apart: 120 for outputs and folder, 121 for
      // the other preparations, 122 for a failed exec. _exit keeps the child from running the test
      // runner's exit handlers and flushing its buffers.
      _exit(120);
    }
    ::close(Out[0]);
    ::close(Err[0]);
    // Standard input is /dev/null, so that the program's own files get the
    // same numbers however the test runner was started.
    const int Null = ::open("/dev/null", O_RDONLY);
    if (Null < 0 || ::dup2(Null, 0) < 0) _exit(121);
    // Closed after /dev/null is opened: earlier, that open would take the free number 1 and leave
    // standard output open after all.
    if (With.CloseStdout) ::close(1);
    // Only the three standard descriptors pass to the program, whatever the
    // test runner left open, so its own files get the numbers from 3 on.
    if (::close_range(3, ~0U, 0) != 0) _exit(121);
    // No core file from a run that a test ends with SIGQUIT.
    const struct rlimit NoCore = {0, 0};
    if (::setrlimit(RLIMIT_CORE, &NoCore) != 0) _exit(121);
    if (With.NoFileSize || With.NoFileSizeSignal) {
      const struct rlimit None = {0, 0};
      // NoFileSize wins when both options are set. The limit concerns files, not pipes, so output
      // sent to the pipes still arrives.
      if (::signal(SIGXFSZ, With.NoFileSize ? SIG_IGN : SIG_DFL) == SIG_ERR || ::setrlimit(RLIMIT_FSIZE, &None) != 0) {
        _exit(121);
      }
    }
    // Every signal starts with its default action but those the case
    // ignores, whatever the test runner was given.
    for (int Signal = 1; Signal <= 64; ++Signal) {
      // SIGKILL and SIGSTOP cannot be changed. SIGXFSZ is left out under NoFileSize because this
      // loop would otherwise undo the ignoring set just above.
      if (Signal == SIGKILL || Signal == SIGSTOP || (Signal == SIGXFSZ && With.NoFileSize)) continue;
      const bool Ignored =
          std::find(With.IgnoredSignals.begin(), With.IgnoredSignals.end(), Signal) != With.IgnoredSignals.end();
      // Ignored signals stay ignored across exec, so those the test runner ignores would reach the
      // program without this reset.
      if (!SetAction(Signal, Ignored ? SIG_IGN : SIG_DFL)) _exit(121);
    }
    if (With.StackLimit > 0) {
      // Soft and hard limit are set alike, so that an ordinary user's program cannot raise its
      // stack limit again.
      const struct rlimit Stack = {static_cast<rlim_t>(With.StackLimit), static_cast<rlim_t>(With.StackLimit)};
      if (::setrlimit(RLIMIT_STACK, &Stack) != 0) _exit(121);
    }
    if (With.RunAsUser >= 0) {
      const auto Group = static_cast<gid_t>(With.RunAsGroup);
      // The order matters: after setuid the process no longer has the right to change its groups.
      // setgroups replaces root's supplementary groups, which would otherwise stay with the
      // program.
      if (::setgroups(1, &Group) != 0 || ::setgid(Group) != 0 || ::setuid(static_cast<uid_t>(With.RunAsUser)) != 0) {
        _exit(121);
      }
    }
    Exec(Words);
    _exit(122);
  }
  ::close(Out[1]);
  ::close(Err[1]);
  // Both pipes are read to their end, then the program is waited for, all
  // within the run's deadline.
  std::array<std::string, 2> Texts;
  const bool InTime = Drain({Out[0], Err[0]}, Texts, Deadline);
  Result Outcome{.Status = -1, .Out = Texts[0], .Err = Texts[1]};
  // When fork fails, no writer is left once the parent's write ends are closed, so the pipes end
  // at once and the status stays -1.
  if (Child < 0) return Outcome;
  if (!InTime) {
    KillChild(Child);
    ADD_FAILURE() << "the run had not ended after " << With.Deadline << " s, and was killed";
    Outcome.Status = TimedOut;
    return Outcome;
  }
  // A program may close its outputs and keep running, so the end of the pipes is not taken for its
  // end; this wait uses what is left of the same deadline.
  Outcome.Status = WaitUntil(Child, Deadline, With.Deadline);
  return Outcome;
}

#endif

const std::string& KeptText(const std::string& Name) {
  // Read once, on the first call. Being local to the function, the table is ready even for the
  // constants below, which call KeptText during static initialisation.
  static const std::map<std::string, std::string> Texts = [] {
    std::map<std::string, std::string> Read;
    std::ifstream Table(TARQUEL_KEPT_TEXTS, std::ios::binary);
    std::string Line;
    while (std::getline(Table, Line)) {
      const std::size_t Open = Line.find(" \"");
      if (Line.empty() || Line[0] == '#' || Open == std::string::npos || !Line.ends_with('"')) continue;
      // For the line Done "ok", Open is 4 and the length 9, so the text is the 9 - 4 - 3 = 2
      // characters from position 6. Quotes inside the text stay as they are, and a repeated name
      // keeps its last text.
      Read[Line.substr(0, Open)] = Line.substr(Open + 2, Line.size() - Open - 3);
    }
    return Read;
  }();
  const auto Found = Texts.find(Name);
  if (Found == Texts.end()) {
    ADD_FAILURE() << "no text " << Name << " in " << TARQUEL_KEPT_TEXTS;
    // Static, so that the returned reference stays valid after the call.
    static const std::string None;
    return None;
  }
  return Found->second;
}

const std::string Banner = Nl + KeptText("Banner") + Nl + Nl;
const std::string Reading = KeptText("Reading") + Nl;
const std::string Converting = KeptText("Converting") + Nl;
// Built from the constants above, so it must stay below them. Static initialisers in other source
// files cannot count on these being ready, as the order between files is not fixed.
const std::string Complete = Banner + Reading + Converting + KeptText("Done") + Nl + Nl;

std::string TenEvents(const std::string& End) {
  std::string Text;
  for (int I = 0; I < 10; ++I) Text += "0:0" + std::to_string(I) + " " + std::to_string(I) + End;
  return Text;
}

std::string ErrorBlock(const std::string& Message) {
  return KeptText("ErrorPrefix") + Message + Nl + Nl + KeptText("Usage1") + Nl + Nl + KeptText("Usage2") + Nl +
         KeptText("Usage3") + Nl + Nl;
}

std::string Slot(std::uint16_t Minutes, std::uint8_t Level) {
  // The minutes go low byte first: 450 is 0x01C2, so Slot(450, 12) gives C2 01 0C 00. The braces
  // list four characters, so zero bytes are kept.
  return {static_cast<char>(Minutes & 0xFF), static_cast<char>(Minutes >> 8), static_cast<char>(Level), '\0'};
}

std::string Schedule(const std::vector<std::string>& Slots) {
  // One slot leaves 36 bytes, filled by nine empty slots. The explicit length 4 is needed because
  // the pattern contains a zero byte, at which a plain literal would end. More than ten slots are
  // not cut, and the result is then longer than 40 bytes.
  std::string Bytes;
  for (const std::string& S : Slots) Bytes += S;
  while (Bytes.size() < 40) Bytes += std::string("\xFF\xFF\x00\xFF", 4);
  return Bytes;
}
