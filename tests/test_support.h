// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TESTS_TEST_SUPPORT_H
#define TARQUEL_TESTS_TEST_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include "schedule/event_table.h"
#include "schedule/fatal.h"
#include "system/temporary_name.h"
#include "text/text_out.h"

/// A TextWriter into a string.
struct StringWriter final : TextWriter {
  void Put(std::string_view Piece) override { Text.append(Piece); }
  std::string Text;
};

/// A fresh directory under TMPDIR (or /tmp; on Windows the user's temporary
/// folder, with a short name), removed with all it holds. Names are UTF-8.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  [[nodiscard]] const std::string& Path() const { return Root; }
  [[nodiscard]] std::string operator/(const std::string& Name) const { return Root + "/" + Name; }
  /// The names in the directory, sorted, without "." and "..".
  [[nodiscard]] std::vector<std::string> Names() const;

 private:
  std::string Root;
};

/// Makes Dir the working directory until the guard ends.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& Dir);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
#if defined(_WIN32)
  std::string Previous;
#else
  int Previous;
#endif
};

void WriteFile(const std::string& Path, const std::string& Bytes);
/// Creates the file Path (or empties it) for writing, as a console's
/// stand-in; not open when that fails.
SystemFile CreateCaptureFile(const std::string& Path);

std::string ReadFile(const std::string& Path);

/// Runs Write with the run's console (see DirectConsole) a real file, closed
/// before it is read, and returns what the file holds; the console is the
/// standard output again afterwards.
template <typename F>
std::string Captured(F Write) {
  TempDir Dir;
  {
    SystemFile Console = CreateCaptureFile(Dir / "console");
    DirectConsole(Console.Get(), NoHandle);
    Write();
    DirectConsole(NoHandle, NoHandle);
  }
  return ReadFile(Dir / "console");
}

std::string Bytes(const ScheduleBytes& Schedule);

/// Forty bytes that no run of the program writes: a schedule that must
/// survive a failed run untouched.
std::string OldSchedule();

/// How a stop ended F, run in a child process with the stops printing into
/// files: the exit status (or KilledBy + the signal), the console and the
/// error output. A child in which F returns ends with NoStop. The child is
/// a fork on Linux and a death test's child on Windows, which runs the test
/// again up to the call: there, F must be the same in both.
struct Stopped {
  int Status = -1;
  std::string Console;
  std::string Errors;
};
inline constexpr int NoStop = 250;
/// Console, when given, is the console of the run in place of the file
/// (Stopped.Console is empty then).
Stopped StopOf(const std::function<void()>& F, NativeHandle Console = NoHandle);

/// Runs F as StopOf does and returns the message of the FatalError it ends
/// with; fails the test when it ends otherwise.
std::string FatalMessageOf(const std::function<void()>& F);

/// How F ended with a runtime error: its number (the exit status) and the
/// one line it printed on the error output.
struct RuntimeStop {
  int ErrorNumber = -1;
  std::string Line;
};
RuntimeStop RuntimeStopOf(const std::function<void()>& F, NativeHandle Console = NoHandle);

/// How a run of the built program ended and what it wrote.
struct Result {
  int Status = -1;  // the exit status (on Windows all 32 bits), or KilledBy + the signal that killed it
  std::string Out;
  std::string Err;
};

inline constexpr int KilledBy = 1000;

/// The seconds a test waits for a program or child process it started, or
/// for a pipe, before it counts the wait as a fault: far above any run's
/// time (under qemu-user too), and far below the test runner's limit, so
/// that a program that hangs fails its test within the minute.
inline constexpr int WaitSeconds = 60;
/// The status of a run or child that was killed past its deadline.
inline constexpr int TimedOut = -2;

struct Options {
  int Deadline = WaitSeconds;            // seconds the run may take before it is killed and the test fails
  std::string Program = TARQUEL_BINARY;  // the program to run
  std::vector<std::string> Wrapper{};    // a command that runs the program, such as strace and its flags
  std::string StdoutPath{};              // a file for standard output in place of the pipe
  bool CloseStdout = false;              // start the program with standard output closed (on Windows: none)
  bool NoFileSize = false;               // RLIMIT_FSIZE 0 with SIGXFSZ ignored: every file write fails with EFBIG
  bool NoFileSizeSignal = false;         // RLIMIT_FSIZE 0 with SIGXFSZ left to its default, as `ulimit -f 0` does
  std::vector<int> IgnoredSignals{};     // signals the program starts with ignored, as under nohup or in `cmd &`
  long StackLimit = 0;                   // RLIMIT_STACK in bytes, when not 0
  int RunAsUser = -1;                    // a user id (with its group RunAsGroup) to run the program as, when root
  int RunAsGroup = -1;
  std::string Within{};  // a folder inside the run's directory to run in
};
// On Windows only Program, CloseStdout and Within count: the program runs through
// CreateProcessW, with the arguments quoted as the C runtime reads them.

/// True when the tests run as root and can make files of, and run the
/// program as, other users: not under fakeroot, which only says so.
#if !defined(_WIN32)
bool RunningAsRoot();

/// True under fakeroot, whose preloaded library answers some system calls
/// itself and makes others of its own.
bool UnderFakeroot();
#endif

#if !defined(_WIN32)
/// A directory with the event file, for runs as another user: the
/// directory, and the event file, are open to everyone.
void PrepareShared(const TempDir& Dir);

/// Skips the test unless it runs as root and the program can be run as
/// another user from where it was built.
#define REQUIRE_OTHER_USERS()                                                                                   \
  do {                                                                                                          \
    if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to make files of and run as other users";                \
    TempDir Probe;                                                                                              \
    PrepareShared(Probe);                                                                                       \
    const Result R = RunTarquelIn(Probe, {}, {.RunAsUser = ThirdUser, .RunAsGroup = ThirdUser});                \
    if (R.Status != 0) GTEST_SKIP() << "another user cannot run " << TARQUEL_BINARY << " (" << R.Status << ")"; \
  } while (false)
#endif

/// While it lives, the temporary names of replacements in this process take
/// their bits from Script, in order, the last again once all are used, so
/// that a test can make names collide; then the system's source is back.
class ScriptedTemporaryBits {
 public:
  explicit ScriptedTemporaryBits(std::vector<TemporaryBits> Script);
  ~ScriptedTemporaryBits();
  ScriptedTemporaryBits(const ScriptedTemporaryBits&) = delete;
  ScriptedTemporaryBits& operator=(const ScriptedTemporaryBits&) = delete;

  /// How many names have taken bits so far.
  [[nodiscard]] std::size_t Used() const { return Count; }

 private:
  static int Next(void* Context, TemporaryBits& Out);
  std::vector<TemporaryBits> Bits;
  std::size_t Count = 0;
  TemporaryBitsSource Before;
};

/// The temporary file's name that Bits give.
std::string TemporaryNameFor(const TemporaryBits& Bits);

/// User and group ids no account on the machine has, for files and runs of
/// "other users" in tests that run as root.
inline constexpr int OtherUser = 64101;
inline constexpr int OtherGroup = 64101;
inline constexpr int ThirdUser = 64102;
/// A user and group id above the 16 bits of the first owner calls, which
/// i386 and armhf still have under the plain names.
inline constexpr int WideUser = 100001;

#if !defined(_WIN32)
/// True when the built programs run under an emulator (qemu-user in a cross
/// build), which a tracer such as strace would trace in their place.
bool UnderEmulator();

/// Replaces the calling (child) process with a run of the built Program,
/// under the emulator where there is one; returns only when that fails.
void ExecProgram(const std::string& Program);

/// Waits at most Seconds for the child process Child to end and returns its
/// status as Result.Status counts it. When the time passes first, kills the
/// child and its process group, fails the test and returns TimedOut.
int WaitForChild(int Child, int Seconds = WaitSeconds);
#endif

/// Runs the built program (With.Program, behind With.Wrapper and the emulator) in Dir, with its standard
/// output and error on pipes, and waits for it.
Result RunTarquelIn(const TempDir& Dir, const std::vector<std::string>& Arguments, const Options& With = {});

#if defined(_WIN32)
/// The command line that runs Program with Arguments (UTF-8), each quoted.
std::wstring CommandLineOf(const std::string& Program, const std::vector<std::string>& Arguments);
/// Runs Program with the whole CommandLine in Folder, as RunTarquelIn does;
/// CloseStdout starts it with no standard output. Past Deadline seconds the
/// program is ended and the test fails.
Result RunCommandLineIn(const std::string& Folder, const std::string& Program, const std::wstring& CommandLine,
                        bool CloseStdout = false, int Deadline = WaitSeconds);
#endif

/// The system's text for a file that does not exist.
#if defined(_WIN32)
inline const std::string NoSuchFile = "File not found";
#else
inline const std::string NoSuchFile = "No such file or directory";
#endif

/// The end of a console line: CR LF on Windows, where it is the console's
/// own.
#if defined(_WIN32)
inline const std::string Nl = "\r\n";
#else
inline const std::string Nl = "\n";
#endif

/// Text that tarquel-show or tarquel-check wrote to its console, with each
/// line end made "\n"; on Windows the test fails where a line does not end
/// in CR LF, the console's own line end.
std::string FromConsole(const std::string& Text);

/// The text called Name in tests/kept_texts.txt, the texts tarquel keeps
/// byte for byte.
const std::string& KeptText(const std::string& Name);

/// The console text of a run: the banner, the progress lines, the whole
/// transcript of a complete run, and the error block around a message.
extern const std::string Banner;
extern const std::string Reading;
extern const std::string Converting;
extern const std::string Complete;
std::string ErrorBlock(const std::string& Message);

/// Ten event lines, "0:00 0" to "0:09 9", each ended by End: a full table.
std::string TenEvents(const std::string& End = "\r\n");

/// The four bytes of a filled slot, and 40 schedule bytes: Slots, then
/// empty slots.
std::string Slot(std::uint16_t Minutes, std::uint8_t Level);
std::string Schedule(const std::vector<std::string>& Slots);

#endif  // TARQUEL_TESTS_TEST_SUPPORT_H
