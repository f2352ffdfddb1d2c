// Makes each system call on the program's path fail in turn, or ends the
// program there with a signal, through strace's fault injection, and checks
// that the schedule then holds exactly its old 40 bytes or exactly the new
// ones, that no temporary file is left unless the program was killed, and
// what the program says.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/test_support.h"

namespace {

const std::string Events = "7:30 12\r\n";
const std::string NewSchedule = Schedule({Slot(450, 12)});

/// A directory with an event file and an old schedule, as before each run.
void Prepare(const TempDir& Dir) {
  WriteFile(Dir / "qarl.cfg", Events);
  WriteFile(Dir / "qarl.scd", OldSchedule());
}

/// One system call of a traced run: its name and the whole line strace wrote.
struct Call {
  std::string Name;
  std::string Line;
};

/// Where to inject: the Nth call of Syscall whose line holds Match, counted
/// from the first line that holds After (from the start when After is empty).
struct Place {
  std::string Syscall;
  std::string Match;
  std::string After{};
  int Nth = 1;
};

class FaultInjectionTest : public testing::Test {
 protected:
  /// strace with its options and Extra, before the program. LeakSanitizer
  /// cannot work under ptrace, so a sanitizer build runs without it here.
  static std::vector<std::string> Strace(const std::vector<std::string>& Extra) {
    std::vector<std::string> Words = {"env", "ASAN_OPTIONS=detect_leaks=0", "strace", "-qq"};
    Words.insert(Words.end(), Extra.begin(), Extra.end());
    Words.emplace_back("--");
    return Words;
  }

  void SetUp() override {
    TempDir Dir;
    const Result Probe = RunTarquelIn(Dir, {}, {.Wrapper = Strace({"-o", "/dev/null"})});
    // 255: the program ran under strace and found no event file.
    if (Probe.Status != 255) GTEST_SKIP() << "strace cannot trace here (" << Probe.Err << ")";
  }

  /// The system calls of a good run over an old schedule, in order.
  static std::vector<Call> TraceOfAGoodRun() {
    TempDir Dir;
    TempDir Log;
    Prepare(Dir);
    const Result Traced = RunTarquelIn(Dir, {}, {.Wrapper = Strace({"-o", Log / "trace"})});
    EXPECT_EQ(Traced.Status, 0);
    std::vector<Call> Calls;
    std::istringstream Lines(ReadFile(Log / "trace"));
    for (std::string Line; std::getline(Lines, Line);) {
      const std::size_t Paren = Line.find('(');
      if (Line.starts_with("---") || Line.starts_with("+++") || Paren == std::string::npos) continue;
      Calls.push_back({Line.substr(0, Paren), Line});
    }
    return Calls;
  }

  /// The strace "when" count of the call at Index: how many calls of its
  /// name come up to and including it.
  static int WhenOf(const std::vector<Call>& Calls, std::size_t Index) {
    int Count = 0;
    for (std::size_t I = 0; I <= Index; ++I) Count += Calls[I].Name == Calls[Index].Name ? 1 : 0;
    return Count;
  }

  /// The strace injection option that acts at At with Action, or "" when the
  /// trace holds no such call.
  static std::string Injection(const std::vector<Call>& Calls, const Place& At, const std::string& Action) {
    bool Anchored = At.After.empty();
    int Seen = 0;
    for (std::size_t I = 0; I < Calls.size(); ++I) {
      if (!Anchored) {
        Anchored = Calls[I].Line.find(At.After) != std::string::npos;
        continue;
      }
      if (Calls[I].Name == At.Syscall && Calls[I].Line.find(At.Match) != std::string::npos && ++Seen == At.Nth) {
        return "inject=" + At.Syscall + ":" + Action + ":when=" + std::to_string(WhenOf(Calls, I));
      }
    }
    return "";
  }

  static Result RunInjected(const TempDir& Dir, const std::string& Inject) {
    return RunTarquelIn(Dir, {}, {.Wrapper = Strace({"-o", "/dev/null", "-e", Inject})});
  }
};

/// True for a name such as .tarquel-1234-0.tmp: the process id and a count.
bool IsTemporaryName(const std::string& Name) {
  const std::string Head = ".tarquel-";
  const std::string Tail = ".tmp";
  if (!Name.starts_with(Head) || !Name.ends_with(Tail)) return false;
  const std::string Middle = Name.substr(Head.size(), Name.size() - Head.size() - Tail.size());
  const std::size_t Dash = Middle.find('-');
  return Dash != std::string::npos && Dash > 0 && Dash + 1 < Middle.size() &&
         Middle.find_first_not_of("0123456789-") == std::string::npos &&
         Middle.find('-', Dash + 1) == std::string::npos;
}

/// The names in Dir other than the event file and the schedule.
std::vector<std::string> Leftovers(const TempDir& Dir) {
  std::vector<std::string> Names;
  for (const std::string& Name : Dir.Names()) {
    if (Name != "qarl.cfg" && Name != "qarl.scd") Names.push_back(Name);
  }
  return Names;
}

TEST_F(FaultInjectionTest, EveryFailedCallIsReportedAndLeavesOneWholeSchedule) {
  struct Case {
    std::string Label;
    Place At;
    std::string Action;
    int Status;
    std::string Out;
    std::string Err;
    bool New;  // the new schedule stands, rather than the old one
  };
  const std::string Cfg = "\"qarl.cfg\"";
  const std::string Temp = ".tarquel-";
  const std::string Renamed = "rename(";
  const std::string ToSchedule = Banner + Reading + Converting;
  std::vector<Case> Cases = {
      {"event file open",
       {"openat", Cfg},
       "error=ENOENT",
       255,
       Banner + ErrorBlock("Trouble opening event file 'qarl.cfg'"),
       "",
       false},
      {"event file open",
       {"openat", Cfg},
       "error=EACCES",
       255,
       Banner + ErrorBlock("Trouble opening event file 'qarl.cfg'"),
       "",
       false},
      {"event file status",
       {"newfstatat", "newfstatat(3, \"\"", Cfg},
       "error=EIO",
       255,
       Banner + ErrorBlock("Trouble opening event file 'qarl.cfg'"),
       "",
       false},
      {"event file read",
       {"read", "read(3,", Cfg},
       "error=EIO",
       5,
       Banner + Reading,
       "Runtime error 005 at reading event file 'qarl.cfg' (Input/output error).\n",
       false},
      {"event file read interrupted", {"read", "read(3,", Cfg}, "error=EINTR", 0, Complete, "", true},
      {"event file close",
       {"close", "close(3)", Cfg},
       "error=EIO",
       5,
       Banner + Reading,
       "Runtime error 005 at closing event file 'qarl.cfg' (Input/output error).\n",
       false},
      {"console write interrupted", {"write", "write(1,"}, "error=EINTR", 0, Complete, "", true},
      {"short console write",
       {"write", "write(1,", "", 2},
       "retval=10",
       101,
       "\n",
       "Runtime error 101 at writing to console (short write).\n",
       false},
      {"schedule check",
       {"newfstatat", "\"qarl.scd\""},
       "error=EACCES",
       13,
       ToSchedule,
       "Runtime error 013 at checking schedule file 'qarl.scd' (Permission denied).\n",
       false},
      {"temporary create",
       {"openat", Temp},
       "error=EACCES",
       13,
       ToSchedule,
       "Runtime error 013 at creating temporary file for schedule file 'qarl.scd' (Permission denied).\n",
       false},
      {"temporary create",
       {"openat", Temp},
       "error=ENOSPC",
       28,
       ToSchedule,
       "Runtime error 028 at creating temporary file for schedule file 'qarl.scd' (No space left on device).\n",
       false},
      {"temporary name taken", {"openat", Temp}, "error=EEXIST", 0, Complete, "", true},
      {"temporary status",
       {"newfstatat", "newfstatat(3, \"\"", Temp},
       "error=EIO",
       5,
       ToSchedule,
       "Runtime error 005 at setting permissions of schedule file 'qarl.scd' (Input/output error).\n",
       false},
      {"schedule write",
       {"write", "write(3,", Temp},
       "error=EIO",
       5,
       ToSchedule,
       "Runtime error 005 at writing schedule file 'qarl.scd' (Input/output error).\n",
       false},
      {"schedule write",
       {"write", "write(3,", Temp},
       "error=ENOSPC",
       28,
       ToSchedule,
       "Runtime error 028 at writing schedule file 'qarl.scd' (No space left on device).\n",
       false},
      {"schedule write",
       {"write", "write(3,", Temp},
       "error=EDQUOT",
       122,
       ToSchedule,
       "Runtime error 122 at writing schedule file 'qarl.scd' (Disk quota exceeded).\n",
       false},
      {"short schedule write",
       {"write", "write(3,", Temp},
       "retval=20",
       101,
       ToSchedule,
       "Runtime error 101 at writing schedule file 'qarl.scd' (short write).\n",
       false},
      {"schedule fsync",
       {"fsync", "fsync(3)", Temp},
       "error=EIO",
       5,
       ToSchedule,
       "Runtime error 005 at syncing schedule file 'qarl.scd' (Input/output error).\n",
       false},
      {"schedule close",
       {"close", "close(3)", Temp},
       "error=EIO",
       5,
       ToSchedule,
       "Runtime error 005 at closing schedule file 'qarl.scd' (Input/output error).\n",
       false},
      {"rename",
       {"rename", Renamed},
       "error=EXDEV",
       18,
       ToSchedule,
       "Runtime error 018 at renaming temporary file to schedule file 'qarl.scd' (Invalid cross-device link).\n",
       false},
      {"rename",
       {"rename", Renamed},
       "error=EACCES",
       13,
       ToSchedule,
       "Runtime error 013 at renaming temporary file to schedule file 'qarl.scd' (Permission denied).\n",
       false},
      // After the rename the new schedule stands, and a failure is still reported.
      {"directory open",
       {"openat", "\".\"", Renamed},
       "error=EACCES",
       13,
       ToSchedule,
       "Runtime error 013 at syncing directory of schedule file 'qarl.scd' (Permission denied).\n",
       true},
      {"directory fsync",
       {"fsync", "fsync(3)", Renamed},
       "error=EIO",
       5,
       ToSchedule,
       "Runtime error 005 at syncing directory of schedule file 'qarl.scd' (Input/output error).\n",
       true},
      {"directory close",
       {"close", "close(3)", Renamed},
       "error=EIO",
       5,
       ToSchedule,
       "Runtime error 005 at syncing directory of schedule file 'qarl.scd' (Input/output error).\n",
       true},
  };
  // Each of the seven console lines, on a full disk and on a broken pipe.
  const std::vector<std::string> Lines = {
      "\n", Banner.substr(1, Banner.size() - 2), "\n", Reading, Converting, "Done!\n", "\n"};
  for (int Line = 1; Line <= 7; ++Line) {
    std::string Before;
    for (int I = 0; I < Line - 1; ++I) Before += Lines[static_cast<std::size_t>(I)];
    for (const auto& [Errno, Number, Reason] :
         {std::tuple{"ENOSPC", "028", "No space left on device"}, std::tuple{"EPIPE", "032", "Broken pipe"}}) {
      Cases.push_back({"console line " + std::to_string(Line),
                       {"write", "write(1,", "", Line},
                       std::string("error=") + Errno,
                       std::atoi(Number),
                       Before,
                       std::string("Runtime error ") + Number + " at writing to console (" + Reason + ").\n",
                       Line >= 6});
    }
  }

  const std::vector<Call> Calls = TraceOfAGoodRun();
  for (const Case& C : Cases) {
    const std::string Inject = Injection(Calls, C.At, C.Action);
    SCOPED_TRACE(C.Label + ": " + Inject);
    ASSERT_FALSE(Inject.empty()) << "no such call in the trace";
    TempDir Dir;
    Prepare(Dir);
    const Result R = RunInjected(Dir, Inject);
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(R.Out, C.Out);
    EXPECT_EQ(R.Err, C.Err);
    EXPECT_EQ(ReadFile(Dir / "qarl.scd"), C.New ? NewSchedule : OldSchedule());
    EXPECT_EQ(Leftovers(Dir), std::vector<std::string>{});
  }
}

TEST_F(FaultInjectionTest, AKillAtAnyCallLeavesOneWholeScheduleAndAReadyDirectory) {
  const std::vector<Call> Calls = TraceOfAGoodRun();
  ASSERT_GT(Calls.size(), 20U);
  // The execve that starts the program is the one call strace sees only as
  // it returns, too late to act on.
  for (std::size_t I = 0; I < Calls.size(); ++I) {
    if (Calls[I].Name == "execve") continue;
    const std::string Inject = "inject=" + Calls[I].Name + ":signal=KILL:when=" + std::to_string(WhenOf(Calls, I));
    SCOPED_TRACE(Calls[I].Line + " / " + Inject);
    TempDir Dir;
    Prepare(Dir);
    const Result Killed = RunInjected(Dir, Inject);
    EXPECT_EQ(Killed.Status, KilledBy + SIGKILL);
    const std::string After = ReadFile(Dir / "qarl.scd");
    EXPECT_TRUE(After == OldSchedule() || After == NewSchedule);
    // A temporary file left by the killed run is never taken for a schedule
    // and does not stop the next run.
    const Result Next = RunTarquelIn(Dir, {});
    EXPECT_EQ(Next.Status, 0);
    EXPECT_EQ(ReadFile(Dir / "qarl.scd"), NewSchedule);
    for (const std::string& Name : Leftovers(Dir)) EXPECT_TRUE(IsTemporaryName(Name)) << Name;
  }
}

TEST_F(FaultInjectionTest, ATerminationSignalRemovesTheTemporaryFileAndEndsTheRunByThatSignal) {
  const std::vector<Call> Calls = TraceOfAGoodRun();
  for (const auto& [Name, Signal] :
       {std::pair{"INT", SIGINT}, std::pair{"TERM", SIGTERM}, std::pair{"HUP", SIGHUP}, std::pair{"QUIT", SIGQUIT}}) {
    struct Moment {
      Place At;
      bool New;
    };
    // While the temporary file exists, and once the new schedule is in place.
    for (const Moment& M : {Moment{{"write", "write(3,", ".tarquel-"}, false},
                            Moment{{"fsync", "fsync(3)", ".tarquel-"}, false}, Moment{{"write", "Done!"}, true}}) {
      const std::string Inject = Injection(Calls, M.At, std::string("signal=") + Name);
      SCOPED_TRACE(Inject);
      ASSERT_FALSE(Inject.empty());
      TempDir Dir;
      Prepare(Dir);
      const Result R = RunInjected(Dir, Inject);
      EXPECT_EQ(R.Status, KilledBy + Signal);
      EXPECT_EQ(R.Err, "");
      EXPECT_EQ(ReadFile(Dir / "qarl.scd"), M.New ? NewSchedule : OldSchedule());
      EXPECT_EQ(Leftovers(Dir), std::vector<std::string>{});
    }
  }
}

/// Starts the program in Dir with its output thrown away.
pid_t Start(const TempDir& Dir) {
  const pid_t Child = ::fork();
  if (Child == 0) {
    if (::chdir(Dir.Path().c_str()) != 0 || !std::freopen("/dev/null", "w", stdout)) _exit(120);
    ::execl(TARQUEL_BINARY, TARQUEL_BINARY, static_cast<char*>(nullptr));
    _exit(122);
  }
  return Child;
}

TEST(CrashTest, KillsAtRandomMomentsNeverLeaveAPartialSchedule) {
  TempDir Dir;
  // About 24 MiB of comments, long lines and empty lines in all three line
  // end styles, then the one event, so a run lasts long enough to be hit
  // anywhere in it.
  std::string Text;
  const std::string Long = ";" + std::string(400, 'l');
  while (Text.size() < (24U << 20U)) Text += "; comment\r\n" + Long + "\n\r" + Long + "\r\n\n";
  WriteFile(Dir / "qarl.cfg", Text + Events);

  const auto Begin = std::chrono::steady_clock::now();
  int Status = 0;
  ASSERT_EQ(::waitpid(Start(Dir), &Status, 0) > 0 && WIFEXITED(Status) && WEXITSTATUS(Status) == 0, true);
  const auto Span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Begin);
  ASSERT_EQ(ReadFile(Dir / "qarl.scd"), NewSchedule);

  std::mt19937 Random(20261222);
  std::uniform_int_distribution<long> Delay(0, Span.count() * 5 / 4);
  int Old = 0;
  int New = 0;
  for (int Run = 0; Run < 300; ++Run) {
    WriteFile(Dir / "qarl.scd", OldSchedule());
    const pid_t Child = Start(Dir);
    std::this_thread::sleep_for(std::chrono::microseconds(Delay(Random)));
    ::kill(Child, SIGKILL);
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    const std::string After = ReadFile(Dir / "qarl.scd");
    ASSERT_TRUE(After == OldSchedule() || After == NewSchedule) << "run " << Run;
    ++(After == NewSchedule ? New : Old);
  }
  std::cout << "300 killed runs: " << Old << " left the old schedule, " << New << " the new one\n";
}

}  // namespace
