// SPDX-License-Identifier: MIT
// Makes each system call on the program's path fail in turn, or ends the
// program there with a signal, through strace's fault injection, and checks
// that the schedule then holds exactly its old 40 bytes or exactly the new
// ones, that no temporary file is left unless the program was killed, and
// what the program says.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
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

/// One system call of a traced run: its name and the whole line strace wrote
/// (shown when a row fails, never matched).
struct Call {
  std::string Name;
  std::string Line;
};

/// The Nth call of Syscall after the place reached so far.
struct Step {
  std::string Syscall;
  int Nth = 1;
};

/// Where to inject, found by the order of a traced run's calls alone: each
/// step in turn, from the start of the run. The first steps name a call that
/// only the program itself makes (a write, the rename), so the dynamic
/// loader's calls, which differ between C libraries, count for nothing.
using Place = std::vector<Step>;

/// The calls of strace's trace Text, in order.
std::vector<Call> CallsOf(const std::string& Text) {
  std::vector<Call> Calls;
  std::istringstream Lines(Text);
  for (std::string Line; std::getline(Lines, Line);) {
    const std::size_t Paren = Line.find('(');
    if (Line.starts_with("---") || Line.starts_with("+++") || Paren == std::string::npos) continue;
    Calls.push_back({Line.substr(0, Paren), Line});
  }
  return Calls;
}

/// The index in Calls of the call At, or Calls.size() when there is none.
std::size_t IndexOf(const std::vector<Call>& Calls, const Place& At) {
  std::size_t From = 0;
  for (const Step& S : At) {
    int Seen = 0;
    std::size_t I = From;
    while (I < Calls.size() && !(Calls[I].Name == S.Syscall && ++Seen == S.Nth)) ++I;
    if (I == Calls.size()) return I;
    From = I + 1;
  }
  return From - 1;
}

// The program's own landmarks: the console's fifth line ("Converting..."),
// after which the schedule is replaced; the signals held before the
// temporary file is made; and the open that makes it, unnamed, or named
// after the unnamed one is refused.
const Place Converted = {{"write", 5}};
const Place UnnamedOpen = {{"write", 5}, {"rt_sigprocmask"}, {"openat"}};
const Place NamedOpen = {{"write", 5}, {"rt_sigprocmask"}, {"openat", 2}};
const Place Renamed = {{"renameat"}};

/// The strace "when" count of the call at Index: how many calls of its
/// name come up to and including it.
int WhenOf(const std::vector<Call>& Calls, std::size_t Index) {
  int Count = 0;
  for (std::size_t I = 0; I <= Index; ++I) Count += Calls[I].Name == Calls[Index].Name ? 1 : 0;
  return Count;
}

/// The strace injection option that acts at At with Action, or "" when the
/// trace holds no such call.
std::string Injection(const std::vector<Call>& Calls, const Place& At, const std::string& Action) {
  const std::size_t I = IndexOf(Calls, At);
  if (I == Calls.size()) return "";
  return "inject=" + Calls[I].Name + ":" + Action + ":when=" + std::to_string(WhenOf(Calls, I));
}

/// At, then Then.
Place Then(Place At, const std::vector<Step>& Then) {
  At.insert(At.end(), Then.begin(), Then.end());
  return At;
}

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
    if (UnderFakeroot()) GTEST_SKIP() << "under fakeroot, whose library changes the program's system calls";
    if (UnderEmulator()) GTEST_SKIP() << "under qemu-user, where strace would trace the emulator's calls";
    TempDir Dir;
    const Result Probe = RunTarquelIn(Dir, {}, {.Wrapper = Strace({"-o", "/dev/null"})});
    // 255: the program ran under strace and found no event file.
    if (Probe.Status != 255) GTEST_SKIP() << "strace cannot trace here (" << Probe.Err << ")";
  }

  /// The system calls of a good run over an old schedule, in order, with
  /// the injections Extra (each an "inject=..." text) in force.
  static std::vector<Call> TraceOfAGoodRun(const std::vector<std::string>& Extra = {}) {
    TempDir Dir;
    TempDir Log;
    Prepare(Dir);
    std::vector<std::string> Options = {"-o", Log / "trace"};
    for (const std::string& Inject : Extra) Options.insert(Options.end(), {"-e", Inject});
    const Result Traced = RunTarquelIn(Dir, {}, {.Wrapper = Strace(Options)});
    EXPECT_EQ(Traced.Status, 0);
    return CallsOf(ReadFile(Log / "trace"));
  }

  /// Runs the program in Dir under strace with the injections Injects, and
  /// the options With.
  static Result RunInjected(const TempDir& Dir, const std::vector<std::string>& Injects, Options With = {}) {
    std::vector<std::string> Words = {"-o", "/dev/null"};
    for (const std::string& Inject : Injects) Words.insert(Words.end(), {"-e", Inject});
    With.Wrapper = Strace(Words);
    return RunTarquelIn(Dir, {}, With);
  }
};

/// True for a name such as .tarquel-3911c66f33d0dcc5.tmp: 16 random
/// hexadecimal digits.
bool IsTemporaryName(const std::string& Name) {
  const std::string Head = ".tarquel-";
  const std::string Tail = ".tmp";
  if (!Name.starts_with(Head) || !Name.ends_with(Tail)) return false;
  const std::string Middle = Name.substr(Head.size(), Name.size() - Head.size() - Tail.size());
  return Middle.size() == 16 && Middle.find_first_not_of("0123456789abcdef") == std::string::npos;
}

/// The two ways the temporary file is made: unnamed (O_TMPFILE) and linked
/// in just before the rename, or, where the file system refuses that, under
/// a random name from the start. Fallback holds the injection that makes the
/// system refuse O_TMPFILE, and TempOpen the call that creates the temporary
/// file.
struct TemporaryForm {
  std::string Label;
  std::vector<std::string> Fallback;
  Place TempOpen;
};

/// The strace injection that refuses O_TMPFILE in a good run's trace.
std::vector<std::string> RefuseUnnamedFiles(const std::vector<Call>& Calls) {
  const std::string Inject = Injection(Calls, UnnamedOpen, "error=EOPNOTSUPP");
  if (Inject.empty()) return {};
  return {Inject};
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
  const std::vector<Call> Unnamed = TraceOfAGoodRun();
  // The C library's fstat and fstatat: newfstatat on 64-bit machines,
  // statx where the old calls have 32-bit times (i386).
  const std::string Stat =
      std::any_of(Unnamed.begin(), Unnamed.end(), [](const Call& C) { return C.Name == "newfstatat"; }) ? "newfstatat"
                                                                                                        : "statx";
  const std::string ToSchedule = Banner + Reading + Converting;
  // The rows that do not depend on how the temporary file is made.
  std::vector<Case> Common = {
      {"event file open",
       {{"write", 3}, {"openat"}},
       "error=ENOENT",
       255,
       Banner + ErrorBlock("Trouble opening event file 'qarl.cfg'"),
       "",
       false},
      {"event file open",
       {{"write", 3}, {"openat"}},
       "error=EACCES",
       255,
       Banner + ErrorBlock("Trouble opening event file 'qarl.cfg'"),
       "",
       false},
      {"event file status",
       {{"write", 3}, {Stat}},
       "error=EIO",
       255,
       Banner + ErrorBlock("Trouble opening event file 'qarl.cfg'"),
       "",
       false},
      {"event file read",
       {{"write", 3}, {"read"}},
       "error=EIO",
       5,
       Banner + Reading,
       "Runtime error 005 at reading event file 'qarl.cfg' (Input/output error).\n",
       false},
      {"event file read interrupted", {{"write", 3}, {"read"}}, "error=EINTR", 0, Complete, "", true},
      {"event file close",
       {{"write", 3}, {"close"}},
       "error=EIO",
       5,
       Banner + Reading,
       "Runtime error 005 at closing event file 'qarl.cfg' (Input/output error).\n",
       false},
      {"console write interrupted", {{"write", 1}}, "error=EINTR", 0, Complete, "", true},
      {"short console write",
       {{"write", 2}},
       "retval=10",
       101,
       "\n",
       "Runtime error 101 at writing to console (short write).\n",
       false},
      {"schedule directory", Then(Converted, {{"openat"}}), "error=EACCES", 13, ToSchedule,
       "Runtime error 013 at checking schedule file 'qarl.scd' (Permission denied).\n", false},
      {"schedule check", Then(Converted, {{Stat, 2}}), "error=EACCES", 13, ToSchedule,
       "Runtime error 013 at checking schedule file 'qarl.scd' (Permission denied).\n", false},
      {"temporary create", UnnamedOpen, "error=EACCES", 13, ToSchedule,
       "Runtime error 013 at creating temporary file for schedule file 'qarl.scd' (Permission denied).\n", false},
      {"temporary create", UnnamedOpen, "error=ENOSPC", 28, ToSchedule,
       "Runtime error 028 at creating temporary file for schedule file 'qarl.scd' (No space left on device).\n", false},
      // An unnamed file that cannot be linked in is dropped for a named one.
      {"unnamed file cannot be linked", {{"linkat"}}, "error=EPERM", 0, Complete, "", true},
      {"no /proc to link through", {{"linkat"}}, "error=ENOENT", 0, Complete, "", true},
      {"temporary name taken", {{"linkat"}}, "error=EEXIST", 0, Complete, "", true},
      {"temporary link",
       {{"linkat"}},
       "error=ENOSPC",
       28,
       ToSchedule,
       "Runtime error 028 at creating temporary file for schedule file 'qarl.scd' (No space left on device).\n",
       false},
  };
  // Each of the seven console lines, on a full disk and on a broken pipe.
  const std::vector<std::string> Lines = {
      "\n", Banner.substr(1, Banner.size() - 2), "\n", Reading, Converting, "Done!\n", "\n"};
  for (int Line = 1; Line <= 7; ++Line) {
    std::string Before;
    for (int I = 0; I < Line - 1; ++I) Before += Lines[static_cast<std::size_t>(I)];
    for (const auto& [Errno, Number, Reason] :
         {std::tuple{"ENOSPC", "028", "No space left on device"}, std::tuple{"EPIPE", "032", "Broken pipe"}}) {
      Common.push_back({"console line " + std::to_string(Line),
                        // Lines 6 and 7 come after the schedule's own write.
                        Line <= 5 ? Place{{"write", Line}} : Then(Renamed, {{"write", Line - 5}}),
                        std::string("error=") + Errno, std::atoi(Number), Before,
                        std::string("Runtime error ") + Number + " at writing to console (" + Reason + ").\n",
                        Line >= 6});
    }
  }

  // The rows run over both forms of the temporary file, from the call that
  // creates it on (TempOpen).
  const auto FormRows = [&](const Place& TempOpen) {
    return std::vector<Case>{
        {"random name", Then(Converted, {{"getrandom"}}), "error=ENOSYS", 38, ToSchedule,
         "Runtime error 038 at creating temporary file for schedule file 'qarl.scd' (Function not implemented).\n",
         false},
        {"temporary status", Then(TempOpen, {{Stat, 2}}), "error=EIO", 5, ToSchedule,
         "Runtime error 005 at setting permissions of schedule file 'qarl.scd' (Input/output error).\n", false},
        {"schedule write", Then(TempOpen, {{"write"}}), "error=EIO", 5, ToSchedule,
         "Runtime error 005 at writing schedule file 'qarl.scd' (Input/output error).\n", false},
        {"schedule write", Then(TempOpen, {{"write"}}), "error=ENOSPC", 28, ToSchedule,
         "Runtime error 028 at writing schedule file 'qarl.scd' (No space left on device).\n", false},
        {"schedule write", Then(TempOpen, {{"write"}}), "error=EDQUOT", 122, ToSchedule,
         "Runtime error 122 at writing schedule file 'qarl.scd' (Disk quota exceeded).\n", false},
        {"short schedule write", Then(TempOpen, {{"write"}}), "retval=20", 101, ToSchedule,
         "Runtime error 101 at writing schedule file 'qarl.scd' (short write).\n", false},
        {"schedule fsync", Then(TempOpen, {{"fsync"}}), "error=EIO", 5, ToSchedule,
         "Runtime error 005 at syncing schedule file 'qarl.scd' (Input/output error).\n", false},
        {"schedule close", Then(TempOpen, {{"close"}}), "error=EIO", 5, ToSchedule,
         "Runtime error 005 at closing schedule file 'qarl.scd' (Input/output error).\n", false},
        {"rename", Renamed, "error=EXDEV", 18, ToSchedule,
         "Runtime error 018 at renaming temporary file to schedule file 'qarl.scd' (Invalid cross-device link).\n",
         false},
        {"rename", Renamed, "error=EACCES", 13, ToSchedule,
         "Runtime error 013 at renaming temporary file to schedule file 'qarl.scd' (Permission denied).\n", false},
        // After the rename the new schedule stands, and a failure is still reported.
        {"directory open", Then(Renamed, {{"openat"}}), "error=EACCES", 13, ToSchedule,
         "Runtime error 013 at syncing directory of schedule file 'qarl.scd' (Permission denied).\n", true},
        {"directory fsync", Then(Renamed, {{"fsync"}}), "error=EIO", 5, ToSchedule,
         "Runtime error 005 at syncing directory of schedule file 'qarl.scd' (Input/output error).\n", true},
        {"directory close", Then(Renamed, {{"close"}}), "error=EIO", 5, ToSchedule,
         "Runtime error 005 at syncing directory of schedule file 'qarl.scd' (Input/output error).\n", true},
        {"directory handle close", Then(Renamed, {{"close", 2}}), "error=EIO", 5, ToSchedule,
         "Runtime error 005 at syncing directory of schedule file 'qarl.scd' (Input/output error).\n", true},
    };
  };

  const std::vector<std::string> Fallback = RefuseUnnamedFiles(Unnamed);
  ASSERT_FALSE(Fallback.empty()) << "no O_TMPFILE open in the trace";
  std::vector<Case> UnnamedRows = Common;
  for (const Case& C : FormRows(UnnamedOpen)) UnnamedRows.push_back(C);
  // Where O_TMPFILE is refused, the same rows over the named file, but for
  // those on openat itself: strace keeps one injection a system call.
  std::vector<Case> NamedRows = FormRows(NamedOpen);
  for (const TemporaryForm& Form :
       {TemporaryForm{"unnamed", {}, UnnamedOpen}, TemporaryForm{"named", Fallback, NamedOpen}}) {
    const std::vector<Call> Calls = Form.Fallback.empty() ? Unnamed : TraceOfAGoodRun(Form.Fallback);
    int Rows = 0;
    for (const Case& C : Form.Fallback.empty() ? UnnamedRows : NamedRows) {
      if (!Form.Fallback.empty() && C.At.back().Syscall == "openat") continue;
      const std::string Inject = Injection(Calls, C.At, C.Action);
      SCOPED_TRACE(Form.Label + " temporary file, " + C.Label + ": " + Inject);
      ASSERT_FALSE(Inject.empty()) << "no such call in the trace";
      std::vector<std::string> Injects = Form.Fallback;
      Injects.push_back(Inject);
      TempDir Dir;
      Prepare(Dir);
      const Result R = RunInjected(Dir, Injects);
      EXPECT_EQ(R.Status, C.Status);
      EXPECT_EQ(R.Out, C.Out);
      EXPECT_EQ(R.Err, C.Err);
      EXPECT_EQ(ReadFile(Dir / "qarl.scd"), C.New ? NewSchedule : OldSchedule());
      EXPECT_EQ(Leftovers(Dir), std::vector<std::string>{});
      ++Rows;
    }
    std::cout << Form.Label << " temporary file: " << Rows << " rows\n";
  }
}

TEST_F(FaultInjectionTest, AKillAtAnyCallLeavesOneWholeScheduleAndAReadyDirectory) {
  const std::vector<Call> Unnamed = TraceOfAGoodRun();
  const std::vector<std::string> Fallback = RefuseUnnamedFiles(Unnamed);
  ASSERT_FALSE(Fallback.empty());
  for (const std::vector<std::string>& Extra : {std::vector<std::string>{}, Fallback}) {
    const std::vector<Call> Calls = Extra.empty() ? Unnamed : TraceOfAGoodRun(Extra);
    ASSERT_GT(Calls.size(), 20U);
    // An unnamed temporary file has no name to leave until it is linked in.
    bool Named = !Extra.empty();
    bool Refused = false;
    const std::size_t Refusal = IndexOf(Calls, UnnamedOpen);
    ASSERT_LT(Refusal, Calls.size());
    // The execve that starts the program is the one call strace sees only as
    // it returns, too late to act on.
    int Kills = 0;
    for (std::size_t I = 0; I < Calls.size(); ++I) {
      if (Calls[I].Name == "execve") continue;
      std::vector<std::string> Injects = Extra;
      if (!Extra.empty() && Calls[I].Name == "openat") {
        // strace keeps one injection a system call, so a kill at an open
        // replaces the refusal of O_TMPFILE: it can only come at or before
        // that open.
        if (I != Refusal && Refused) continue;
        Injects.clear();
      }
      if (I == Refusal) Refused = true;
      Injects.push_back("inject=" + Calls[I].Name + ":signal=KILL:when=" + std::to_string(WhenOf(Calls, I)));
      SCOPED_TRACE(Calls[I].Line + " / " + Injects.back());
      TempDir Dir;
      Prepare(Dir);
      const Result Killed = RunInjected(Dir, Injects);
      EXPECT_EQ(Killed.Status, KilledBy + SIGKILL);
      const std::string After = ReadFile(Dir / "qarl.scd");
      EXPECT_TRUE(After == OldSchedule() || After == NewSchedule);
      if (!Named) {
        EXPECT_EQ(Leftovers(Dir), std::vector<std::string>{});
      }
      // A temporary file left by the killed run is never taken for a schedule
      // and does not stop the next run.
      const Result Next = RunTarquelIn(Dir, {});
      EXPECT_EQ(Next.Status, 0);
      EXPECT_EQ(ReadFile(Dir / "qarl.scd"), NewSchedule);
      for (const std::string& Name : Leftovers(Dir)) EXPECT_TRUE(IsTemporaryName(Name)) << Name;
      // A kill at the link itself comes before it, so the name appears only
      // after it.
      if (Calls[I].Name == "linkat") Named = true;
      ++Kills;
    }
    std::cout << (Extra.empty() ? "unnamed" : "named") << " temporary file: " << Kills << " kills\n";
  }
}

TEST_F(FaultInjectionTest, ASignalThatWouldEndTheRunRemovesTheTemporaryFileAndThenEndsIt) {
  const std::vector<Call> Calls = TraceOfAGoodRun();
  std::vector<std::pair<std::string, int>> Signals = {
      {"INT", SIGINT},   {"TERM", SIGTERM}, {"HUP", SIGHUP},       {"QUIT", SIGQUIT}, {"ALRM", SIGALRM},
      {"USR1", SIGUSR1}, {"USR2", SIGUSR2}, {"PIPE", SIGPIPE},     {"XCPU", SIGXCPU}, {"XFSZ", SIGXFSZ},
      {"PROF", SIGPROF}, {"IO", SIGIO},     {"VTALRM", SIGVTALRM}, {"SYS", SIGSYS},   {"PWR", SIGPWR}};
  // SIGABRT, and the first and the last real-time signal the C library
  // leaves to programs (it lets no program hold back 32 and 33, which it
  // keeps for its threads).
  Signals.insert(Signals.end(), {{"ABRT", SIGABRT}, {"34", 34}, {"64", 64}});
  // The fault signals, when they are sent from outside. AddressSanitizer
  // catches them with handlers of its own, so they are left out there.
#if !defined(__SANITIZE_ADDRESS__)
  Signals.insert(Signals.end(), {{"SEGV", SIGSEGV}, {"BUS", SIGBUS}, {"FPE", SIGFPE}, {"ILL", SIGILL}});
#endif
  struct Moment {
    Place At;
    bool New;
  };
  // While the temporary file exists, unnamed and named, and once the new
  // schedule is in place.
  const std::vector<Moment> Moments = {{Then(Converted, {{"write"}}), false},
                                       {Then(Converted, {{"fsync"}}), false},
                                       {{{"linkat"}}, false},
                                       {Renamed, true},
                                       {Then(Renamed, {{"write"}}), true}};
  for (const Moment& M : Moments) {
    for (const auto& [Name, Signal] : Signals) {
      const std::string Inject = Injection(Calls, M.At, "signal=" + Name);
      SCOPED_TRACE(Inject);
      ASSERT_FALSE(Inject.empty());
      TempDir Dir;
      Prepare(Dir);
      const Result R = RunInjected(Dir, {Inject});
      EXPECT_EQ(R.Status, KilledBy + Signal);
      EXPECT_EQ(R.Err, "");
      EXPECT_EQ(ReadFile(Dir / "qarl.scd"), M.New ? NewSchedule : OldSchedule());
      EXPECT_EQ(Leftovers(Dir), std::vector<std::string>{});
    }
  }
}

TEST_F(FaultInjectionTest, ASignalThatDoesNothingNeverFailsTheRun) {
  const std::vector<Call> Calls = TraceOfAGoodRun();
  struct Case {
    std::string Signal;
    std::vector<int> Ignored;  // what the caller set to be ignored
  };
  // Under nohup, or as a script's background job, the caller ignores SIGHUP,
  // SIGINT and SIGQUIT; SIGCHLD, SIGWINCH and SIGURG do nothing by default.
  const std::vector<int> Caller = {SIGHUP, SIGINT, SIGQUIT};
  const Case Cases[] = {{"HUP", Caller}, {"INT", Caller}, {"QUIT", Caller},    {"CHLD", {}},
                        {"WINCH", {}},   {"URG", {}},     {"TERM", {SIGTERM}}, {"64", {64}}};
  for (const Case& C : Cases) {
    for (const Place& At : {Then(Converted, {{"write"}}), Place{{"linkat"}}}) {
      const std::string Inject = Injection(Calls, At, "signal=" + C.Signal);
      SCOPED_TRACE(Inject);
      ASSERT_FALSE(Inject.empty());
      TempDir Dir;
      Prepare(Dir);
      const Result R = RunInjected(Dir, {Inject}, {.IgnoredSignals = C.Ignored});
      EXPECT_EQ(R.Status, 0);
      EXPECT_EQ(R.Out, Complete);
      EXPECT_EQ(R.Err, "");
      EXPECT_EQ(ReadFile(Dir / "qarl.scd"), NewSchedule);
      EXPECT_EQ(Leftovers(Dir), std::vector<std::string>{});
    }
  }
}

TEST_F(FaultInjectionTest, ASignalAtTheRenameActsOnlyOnceTheDirectoryIsSynced) {
  const std::vector<Call> Calls = TraceOfAGoodRun();
  const std::string Inject = Injection(Calls, Renamed, "signal=TERM");
  ASSERT_FALSE(Inject.empty());
  TempDir Dir;
  TempDir Log;
  Prepare(Dir);
  const Result R = RunTarquelIn(Dir, {}, {.Wrapper = Strace({"-o", Log / "trace", "-e", Inject})});
  EXPECT_EQ(R.Status, KilledBy + SIGTERM);
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), NewSchedule);
  EXPECT_EQ(Leftovers(Dir), std::vector<std::string>{});
  // After the rename: the directory opened and synced, and only then the
  // signal let through.
  const std::string Trace = ReadFile(Log / "trace");
  ASSERT_NE(Trace.find("+++ killed by SIGTERM"), std::string::npos) << Trace;
  const std::vector<Call> Traced = CallsOf(Trace);
  EXPECT_LT(IndexOf(Traced, Then(Renamed, {{"openat"}, {"fsync"}})), Traced.size()) << Trace;
}

TEST_F(FaultInjectionTest, AnOwnerAccessListOrAttributeThatCannotBeKeptStopsTheRunAndKeepsTheOldSchedule) {
  struct Case {
    std::string Label;
    std::string Set;                   // the command that gives the old schedule what is to be kept
    std::vector<std::string> Syscall;  // the call that keeps it, by its names on the machines we know
    std::string Action;
    int Status;
    std::string Err;
  };
  // The owner last: only root can give the file another, and a skip ends the
  // loop. fchown is fchown32 where the old call has 16-bit ids (i386).
  const Case Cases[] = {
      {"access list",
       "setfacl -m u:" + std::to_string(OtherUser) + ":rw",
       {"fsetxattr"},
       "error=EOPNOTSUPP",
       EOPNOTSUPP,
       "Runtime error 095 at setting access list of schedule file 'qarl.scd' (Operation not supported).\n"},
      {"user attribute",
       "setfattr -n user.kivo -v 1",
       {"fsetxattr"},
       "error=EOPNOTSUPP",
       EOPNOTSUPP,
       "Runtime error 095 at setting attributes of schedule file 'qarl.scd' (Operation not supported).\n"},
      {"owner",
       "chown " + std::to_string(OtherUser) + ":" + std::to_string(OtherGroup),
       {"fchown", "fchown32"},
       "error=EPERM",
       EPERM,
       "Runtime error 001 at setting owner of schedule file 'qarl.scd' (Operation not permitted).\n"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    // A directory whose old schedule has what is to be kept, as before each run.
    const auto Given = [&](const TempDir& Dir) {
      Prepare(Dir);
      return std::system((C.Set + " '" + Dir / "qarl.scd" + "' 2>/dev/null").c_str()) == 0;
    };
    TempDir Probe;
    TempDir Log;
    if (!Given(Probe)) GTEST_SKIP() << "cannot give " << Probe.Path() << " files an " << C.Label;
    ASSERT_EQ(RunTarquelIn(Probe, {}, {.Wrapper = Strace({"-o", Log / "trace"})}).Status, 0);
    const std::vector<Call> Calls = CallsOf(ReadFile(Log / "trace"));
    const auto Keeps = std::find_if(Calls.begin(), Calls.end(), [&](const Call& K) {
      return std::find(C.Syscall.begin(), C.Syscall.end(), K.Name) != C.Syscall.end();
    });
    ASSERT_NE(Keeps, Calls.end()) << "no " << C.Syscall.front() << " in the trace";
    TempDir Dir;
    ASSERT_TRUE(Given(Dir));
    const Result R = RunInjected(Dir, {"inject=" + Keeps->Name + ":" + C.Action});
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(R.Out, Banner + Reading + Converting);
    EXPECT_EQ(R.Err, C.Err);
    EXPECT_EQ(ReadFile(Dir / "qarl.scd"), OldSchedule());
    EXPECT_EQ(Leftovers(Dir), std::vector<std::string>{});
  }
}

/// Starts the program in Dir with its output thrown away.
pid_t Start(const TempDir& Dir) {
  const pid_t Child = ::fork();
  if (Child == 0) {
    if (::chdir(Dir.Path().c_str()) != 0 || !std::freopen("/dev/null", "w", stdout)) _exit(120);
    ExecProgram(TARQUEL_BINARY);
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
  ASSERT_EQ(WaitForChild(Start(Dir)), 0);
  const auto Span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - Begin);
  ASSERT_EQ(ReadFile(Dir / "qarl.scd"), NewSchedule);

  std::mt19937 Random(20261222);
  std::uniform_int_distribution<std::chrono::microseconds::rep> Delay(0, Span.count() * 5 / 4);
  int Old = 0;
  int New = 0;
  for (int Run = 0; Run < 300; ++Run) {
    WriteFile(Dir / "qarl.scd", OldSchedule());
    const pid_t Child = Start(Dir);
    std::this_thread::sleep_for(std::chrono::microseconds(Delay(Random)));
    ::kill(Child, SIGKILL);
    const int Status = WaitForChild(Child);
    ASSERT_TRUE(Status == 0 || Status == KilledBy + SIGKILL) << Status;
    const std::string After = ReadFile(Dir / "qarl.scd");
    ASSERT_TRUE(After == OldSchedule() || After == NewSchedule) << "run " << Run;
    ++(After == NewSchedule ? New : Old);
  }
  std::cout << "300 killed runs: " << Old << " left the old schedule, " << New << " the new one\n";
}

}  // namespace
