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
/// system refuse O_TMPFILE, and TempOpen a text of the line that creates the
/// temporary file.
struct TemporaryForm {
  std::string Label;
  std::vector<std::string> Fallback;
  std::string TempOpen;
};

/// The strace injection that refuses O_TMPFILE in a good run's trace.
std::vector<std::string> RefuseUnnamedFiles(const std::vector<Call>& Calls) {
  int Opens = 0;
  for (const Call& C : Calls) {
    if (C.Name != "openat") continue;
    ++Opens;
    if (C.Line.find("O_TMPFILE") != std::string::npos) {
      return {"inject=openat:error=EOPNOTSUPP:when=" + std::to_string(Opens)};
    }
  }
  return {};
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
  const std::string Cfg = "\"qarl.cfg\"";
  const std::string Temp = ".tarquel-";
  const std::string Renamed = "renameat(";
  const std::string ToSchedule = Banner + Reading + Converting;
  const auto Report = [](const std::string& Number, const std::string& Place, const std::string& Reason) {
    return "Runtime error " + Number + " at " + Place + " 'qarl.scd' (" + Reason + ").\n";
  };
  const std::string Creating = "creating temporary file for schedule file";
  // The rows that do not depend on how the temporary file is made.
  std::vector<Case> Common = {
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
       {Stat, Stat + "(3, \"\"", Cfg},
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
      {"schedule directory",
       {"openat", "O_PATH"},
       "error=EACCES",
       13,
       ToSchedule,
       Report("013", "checking schedule file", "Permission denied"),
       false},
      {"schedule check",
       {Stat, "\"qarl.scd\""},
       "error=EACCES",
       13,
       ToSchedule,
       Report("013", "checking schedule file", "Permission denied"),
       false},
      {"temporary create",
       {"openat", "O_TMPFILE"},
       "error=EACCES",
       13,
       ToSchedule,
       Report("013", Creating, "Permission denied"),
       false},
      {"temporary create",
       {"openat", "O_TMPFILE"},
       "error=ENOSPC",
       28,
       ToSchedule,
       Report("028", Creating, "No space left on device"),
       false},
      // An unnamed file that cannot be linked in is dropped for a named one.
      {"unnamed file cannot be linked", {"linkat", Temp}, "error=EPERM", 0, Complete, "", true},
      {"no /proc to link through", {"linkat", Temp}, "error=ENOENT", 0, Complete, "", true},
      {"temporary name taken", {"linkat", Temp}, "error=EEXIST", 0, Complete, "", true},
      {"temporary link",
       {"linkat", Temp},
       "error=ENOSPC",
       28,
       ToSchedule,
       Report("028", Creating, "No space left on device"),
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
                        {"write", "write(1,", "", Line},
                        std::string("error=") + Errno,
                        std::atoi(Number),
                        Before,
                        std::string("Runtime error ") + Number + " at writing to console (" + Reason + ").\n",
                        Line >= 6});
    }
  }

  // The rows run over both forms of the temporary file, from the call that
  // creates it on (TempOpen).
  const auto FormRows = [&](const std::string& TempOpen) {
    return std::vector<Case>{
        {"random name",
         {"getrandom", "getrandom(", "\"qarl.scd\""},
         "error=ENOSYS",
         38,
         ToSchedule,
         Report("038", Creating, "Function not implemented"),
         false},
        {"temporary status",
         {Stat, Stat + "(4, \"\"", TempOpen},
         "error=EIO",
         5,
         ToSchedule,
         Report("005", "setting permissions of schedule file", "Input/output error"),
         false},
        {"schedule write",
         {"write", "write(4,", TempOpen},
         "error=EIO",
         5,
         ToSchedule,
         Report("005", "writing schedule file", "Input/output error"),
         false},
        {"schedule write",
         {"write", "write(4,", TempOpen},
         "error=ENOSPC",
         28,
         ToSchedule,
         Report("028", "writing schedule file", "No space left on device"),
         false},
        {"schedule write",
         {"write", "write(4,", TempOpen},
         "error=EDQUOT",
         122,
         ToSchedule,
         Report("122", "writing schedule file", "Disk quota exceeded"),
         false},
        {"short schedule write",
         {"write", "write(4,", TempOpen},
         "retval=20",
         101,
         ToSchedule,
         Report("101", "writing schedule file", "short write"),
         false},
        {"schedule fsync",
         {"fsync", "fsync(4)", TempOpen},
         "error=EIO",
         5,
         ToSchedule,
         Report("005", "syncing schedule file", "Input/output error"),
         false},
        {"schedule close",
         {"close", "close(4)", TempOpen},
         "error=EIO",
         5,
         ToSchedule,
         Report("005", "closing schedule file", "Input/output error"),
         false},
        {"rename",
         {"renameat", Renamed},
         "error=EXDEV",
         18,
         ToSchedule,
         Report("018", "renaming temporary file to schedule file", "Invalid cross-device link"),
         false},
        {"rename",
         {"renameat", Renamed},
         "error=EACCES",
         13,
         ToSchedule,
         Report("013", "renaming temporary file to schedule file", "Permission denied"),
         false},
        // After the rename the new schedule stands, and a failure is still reported.
        {"directory open",
         {"openat", "\".\"", Renamed},
         "error=EACCES",
         13,
         ToSchedule,
         Report("013", "syncing directory of schedule file", "Permission denied"),
         true},
        {"directory fsync",
         {"fsync", "fsync(4)", Renamed},
         "error=EIO",
         5,
         ToSchedule,
         Report("005", "syncing directory of schedule file", "Input/output error"),
         true},
        {"directory close",
         {"close", "close(4)", Renamed},
         "error=EIO",
         5,
         ToSchedule,
         Report("005", "syncing directory of schedule file", "Input/output error"),
         true},
        {"directory handle close",
         {"close", "close(3)", Renamed},
         "error=EIO",
         5,
         ToSchedule,
         Report("005", "syncing directory of schedule file", "Input/output error"),
         true},
    };
  };

  const std::vector<std::string> Fallback = RefuseUnnamedFiles(Unnamed);
  ASSERT_FALSE(Fallback.empty()) << "no O_TMPFILE open in the trace";
  std::vector<Case> UnnamedRows = Common;
  for (const Case& C : FormRows("O_TMPFILE")) UnnamedRows.push_back(C);
  // Where O_TMPFILE is refused, the same rows over the named file, but for
  // those on openat itself: strace keeps one injection a system call.
  std::vector<Case> NamedRows = FormRows("O_CREAT|O_EXCL");
  for (const TemporaryForm& Form :
       {TemporaryForm{"unnamed", {}, "O_TMPFILE"}, TemporaryForm{"named", Fallback, "O_CREAT|O_EXCL"}}) {
    const std::vector<Call> Calls = Form.Fallback.empty() ? Unnamed : TraceOfAGoodRun(Form.Fallback);
    int Rows = 0;
    for (const Case& C : Form.Fallback.empty() ? UnnamedRows : NamedRows) {
      if (!Form.Fallback.empty() && C.At.Syscall == "openat") continue;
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
        if (Calls[I].Line.find("O_TMPFILE") == std::string::npos && Refused) continue;
        Injects.clear();
      }
      if (Calls[I].Line.find("O_TMPFILE") != std::string::npos) Refused = true;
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
  // SIGABRT, and real-time signals: 32 and 33, which the C library keeps for
  // its threads, and the first and the last that it leaves to programs.
  Signals.insert(Signals.end(), {{"ABRT", SIGABRT}, {"32", 32}, {"33", 33}, {"34", 34}, {"64", 64}});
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
  const std::vector<Moment> Moments = {{{"write", "write(", "Converting"}, false},
                                       {{"fsync", "fsync(", "Converting"}, false},
                                       {{"linkat", ".tarquel-"}, false},
                                       {{"renameat", "renameat("}, true},
                                       {{"write", "Done!"}, true}};
  for (const Moment& M : Moments) {
    for (const auto& [Name, Signal] : Signals) {
      const std::string Inject = Injection(Calls, M.At, "signal=" + Name);
      SCOPED_TRACE(Inject);
      ASSERT_FALSE(Inject.empty());
      TempDir Dir;
      Prepare(Dir);
      const Result R = RunInjected(Dir, {Inject});
      // strace cannot die of 32 or 33 itself: it passes them on as 128 and
      // the signal's number.
      EXPECT_EQ(R.Status, Signal == 32 || Signal == 33 ? 128 + Signal : KilledBy + Signal);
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
  // make passes 32 and 33, the C library's own, ignored to what it runs.
  const std::vector<int> Caller = {SIGHUP, SIGINT, SIGQUIT};
  const Case Cases[] = {{"HUP", Caller}, {"INT", Caller},     {"QUIT", Caller}, {"CHLD", {}},    {"WINCH", {}},
                        {"URG", {}},     {"TERM", {SIGTERM}}, {"32", {32, 33}}, {"33", {32, 33}}};
  for (const Case& C : Cases) {
    for (const Place& At : {Place{"write", "write(", "Converting"}, Place{"linkat", ".tarquel-"}}) {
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
  const std::string Inject = Injection(Calls, {"renameat", "renameat("}, "signal=TERM");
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
  const std::size_t Renamed = Trace.find("renameat(");
  const std::size_t Killed = Trace.find("+++ killed by SIGTERM");
  ASSERT_NE(Renamed, std::string::npos);
  ASSERT_NE(Killed, std::string::npos) << Trace;
  const std::string After = Trace.substr(Renamed, Killed - Renamed);
  const std::size_t Opened = After.find("O_RDONLY|O_CLOEXEC|O_DIRECTORY) = ");
  ASSERT_NE(Opened, std::string::npos) << After;
  EXPECT_NE(After.find("\nfsync(", Opened), std::string::npos) << After;
}

TEST_F(FaultInjectionTest, AnAccessListOrAttributeThatCannotBeKeptStopsTheRunAndKeepsTheOldSchedule) {
  struct Case {
    std::string Label;
    std::string Set;  // the command that gives the old schedule what is to be kept
    std::string Err;
  };
  const Case Cases[] = {
      {"access list", "setfacl -m u:" + std::to_string(OtherUser) + ":rw",
       "Runtime error 095 at setting access list of schedule file 'qarl.scd' (Operation not supported).\n"},
      {"user attribute", "setfattr -n user.kivo -v 1",
       "Runtime error 095 at setting attributes of schedule file 'qarl.scd' (Operation not supported).\n"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    TempDir Dir;
    Prepare(Dir);
    if (std::system((C.Set + " '" + Dir / "qarl.scd" + "' 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "cannot give " << Dir.Path() << " files an " << C.Label;
    }
    const Result R = RunInjected(Dir, {"inject=fsetxattr:error=EOPNOTSUPP"});
    EXPECT_EQ(R.Status, EOPNOTSUPP);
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
  int Status = 0;
  ASSERT_EQ(::waitpid(Start(Dir), &Status, 0) > 0 && WIFEXITED(Status) && WEXITSTATUS(Status) == 0, true);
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
    ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
    const std::string After = ReadFile(Dir / "qarl.scd");
    ASSERT_TRUE(After == OldSchedule() || After == NewSchedule) << "run " << Run;
    ++(After == NewSchedule ? New : Old);
  }
  std::cout << "300 killed runs: " << Old << " left the old schedule, " << New << " the new one\n";
}

}  // namespace
