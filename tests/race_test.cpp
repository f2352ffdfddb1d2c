// SPDX-License-Identifier: MIT
// Another program's change that lands while tarquel-check --fix or
// tarquel-edit is about to publish the new file: strace holds the publishing
// call back, and a writer in this process lands its change meanwhile. The
// change must stand, the run's own version be kept beside it, and the run
// exit with 2.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/test_support.h"

namespace {

/// How long strace holds back the entry of each publishing call, in
/// microseconds, and how long after the temporary file is seen the writer
/// acts: by then the run waits inside that call.
constexpr int HeldBack = 700000;
constexpr auto WriterPause = std::chrono::milliseconds(200);
/// How long a run may take at most before it is killed, in seconds.
constexpr int RunDeadline = 30;

/// The words that run a program under strace with the injections Injects,
/// killed after RunDeadline seconds.
std::vector<std::string> Traced(const std::vector<std::string>& Injects) {
  std::vector<std::string> Words = {
      "timeout", "-s", "KILL",     std::to_string(RunDeadline), "env", "ASAN_OPTIONS=detect_leaks=0", "strace",
      "-qq",     "-o", "/dev/null"};
  for (const std::string& Inject : Injects) Words.insert(Words.end(), {"-e", Inject});
  Words.emplace_back("--");
  return Words;
}

/// Every call that can publish the file, held back at its entry (those the
/// architecture lacks are passed over).
const std::string HoldBackPublish = "inject=?rename,?renameat,renameat2:delay_enter=" + std::to_string(HeldBack);

/// True when a run's temporary file stands in Dir.
bool TemporaryIn(const TempDir& Dir) {
  for (const std::string& Name : Dir.Names()) {
    if (Name.starts_with(".tarquel-")) return true;
  }
  return false;
}

/// Runs Run while another thread waits for the run's temporary file in Dir,
/// then, WriterPause later, does Change. Returns whether Change was done.
bool ChangeWhilePublishing(const TempDir& Dir, const std::function<void()>& Run, const std::function<void()>& Change) {
  std::atomic<bool> Done = false;
  bool Changed = false;
  std::thread Writer([&] {
    while (!Done && !TemporaryIn(Dir)) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (Done) return;
    std::this_thread::sleep_for(WriterPause);
    Change();
    Changed = true;
  });
  Run();
  Done = true;
  Writer.join();
  return Changed;
}

/// Another program's ways of changing the file Path.
void RenameIn(const std::string& Path, const std::string& Text) {
  const std::string Own = std::filesystem::path(Path).parent_path() / ".writer";
  WriteFile(Own, Text);
  std::filesystem::rename(Own, Path);
}
/// Writes Text over the start of Path, of the same size, and puts the
/// file's time of last write back: only its bytes tell.
void RewriteKeepingTime(const std::string& Path, const std::string& Text) {
  struct stat Before {};
  ASSERT_EQ(::stat(Path.c_str(), &Before), 0);
  ASSERT_EQ(static_cast<std::size_t>(Before.st_size), Text.size());
  const int File = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(File, 0);
  ASSERT_EQ(::write(File, Text.data(), Text.size()), static_cast<ssize_t>(Text.size()));
  const std::array<struct timespec, 2> Times = {Before.st_atim, Before.st_mtim};
  ASSERT_EQ(::futimens(File, Times.data()), 0);
  ASSERT_EQ(::close(File), 0);
}
void AppendInPlace(const std::string& Path, const std::string& Text) {
  const int File = ::open(Path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  ASSERT_GE(File, 0);
  ASSERT_EQ(::write(File, Text.data(), Text.size()), static_cast<ssize_t>(Text.size()));
  ASSERT_EQ(::close(File), 0);
}

class RaceTest : public testing::Test {
 protected:
  void SetUp() override {
    if (UnderFakeroot()) GTEST_SKIP() << "under fakeroot, whose library changes the program's system calls";
    if (UnderEmulator()) GTEST_SKIP() << "under qemu-user, where strace would trace the emulator's calls";
    TempDir Probe;
    const Result R = RunTarquelIn(Probe, {}, {.Wrapper = Traced({})});
    // 255: the program ran under strace and found no event file.
    if (R.Status != 255) GTEST_SKIP() << "strace cannot trace here (" << R.Err << ")";
  }
};

const std::string Unfixed = "12.15 3\n";
const std::string Fixed = "12:15 3\n";
const std::string Theirs = "1:00 1 theirs\n";
const std::string Appended = "2:00 2 appended\n";
const std::string Rewritten = "12.16 4\n";

TEST_F(RaceTest, ChangesLandedWhileFixIsPublishingStandAndTheFixIsKeptBeside) {
  struct Case {
    std::string Label;
    std::vector<std::string> Injects;
    std::function<void(const std::string&)> Change;
    std::string Stands;  // what the event file holds after the run
  };
  const std::vector<Case> Cases = {
      {"another's rename during the swap",
       {HoldBackPublish},
       [](const std::string& P) { RenameIn(P, Theirs); },
       Theirs},
      {"another's write in place during the swap",
       {HoldBackPublish},
       [](const std::string& P) { AppendInPlace(P, Appended); },
       Unfixed + Appended},
      {"another's rewrite of the same size and time during the swap",
       {HoldBackPublish},
       [](const std::string& P) { RewriteKeepingTime(P, Rewritten); },
       Rewritten},
      // A file system that cannot swap: the check just before the rename.
      {"another's rename before the check, no swap",
       {"inject=renameat2:error=EINVAL:when=1", "inject=linkat:delay_exit=" + std::to_string(HeldBack)},
       [](const std::string& P) { RenameIn(P, Theirs); },
       Theirs},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    TempDir Dir;
    WriteFile(Dir / "r.cfg", Unfixed);
    Result R;
    const bool Changed = ChangeWhilePublishing(
        Dir,
        [&] {
          R = RunTarquelIn(Dir, {"--fix", "r.cfg"}, {.Program = TARQUEL_CHECK_BINARY, .Wrapper = Traced(C.Injects)});
        },
        [&] { C.Change(Dir / "r.cfg"); });
    ASSERT_TRUE(Changed) << R.Err;
    EXPECT_EQ(R.Status, 2);
    EXPECT_EQ(R.Err,
              "tarquel-check: 'r.cfg' changed while it was fixed; nothing replaced. The fixed file is kept in "
              "'r.cfg.tarquel-new'\n");
    EXPECT_EQ(ReadFile(Dir / "r.cfg"), C.Stands);
    EXPECT_EQ(ReadFile(Dir / "r.cfg.tarquel-new"), Fixed);
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"r.cfg", "r.cfg.tarquel-new"}));
  }
}

TEST_F(RaceTest, WhereTheFileSystemCannotSwapTheFixStillLands) {
  TempDir Dir;
  WriteFile(Dir / "r.cfg", Unfixed);
  const Result R =
      RunTarquelIn(Dir, {"--fix", "r.cfg"},
                   {.Program = TARQUEL_CHECK_BINARY, .Wrapper = Traced({"inject=renameat2:error=EINVAL:when=1"})});
  EXPECT_EQ(R.Status, 0) << R.Err;
  EXPECT_EQ(R.Err, "");
  EXPECT_EQ(ReadFile(Dir / "r.cfg"), Fixed);
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"r.cfg"}));
}

TEST_F(RaceTest, AFixKeptBesideTakesTheNextFreeName) {
  TempDir Dir;
  WriteFile(Dir / "r.cfg", Unfixed);
  WriteFile(Dir / "r.cfg.tarquel-new", "an earlier one\n");
  Result R;
  ASSERT_TRUE(ChangeWhilePublishing(
      Dir,
      [&] {
        R = RunTarquelIn(Dir, {"--fix", "r.cfg"},
                         {.Program = TARQUEL_CHECK_BINARY, .Wrapper = Traced({HoldBackPublish})});
      },
      [&] { RenameIn(Dir / "r.cfg", Theirs); }));
  EXPECT_EQ(R.Status, 2);
  EXPECT_EQ(R.Err,
            "tarquel-check: 'r.cfg' changed while it was fixed; nothing replaced. The fixed file is kept in "
            "'r.cfg.tarquel-new.1'\n");
  EXPECT_EQ(ReadFile(Dir / "r.cfg.tarquel-new"), "an earlier one\n");
  EXPECT_EQ(ReadFile(Dir / "r.cfg.tarquel-new.1"), Fixed);
  EXPECT_EQ(ReadFile(Dir / "r.cfg"), Theirs);
}

#if defined(TARQUEL_EDIT_BINARY)

/// Runs tarquel-edit in Work under strace with HoldBackPublish, its
/// scripted editor writing Edit over the copy, the copy in Copies.
Result EditHeldBack(const TempDir& Work, const TempDir& Copies, const std::string& Edit) {
  TempDir Script;
  WriteFile(Script / "1.text", Edit);
  std::vector<std::string> Words = {"env", "EDITOR=/bin/sh '" + std::string(TARQUEL_EDITOR_SCRIPT) + "'",
                                    "VISUAL=", "TMPDIR=" + Copies.Path(), "TARQUEL_EDIT_SCRIPT=" + Script.Path()};
  const std::vector<std::string> Strace = Traced({HoldBackPublish});
  Words.insert(Words.end(), Strace.begin(), Strace.end());
  return RunTarquelIn(Work, {"-n"}, {.Program = TARQUEL_EDIT_BINARY, .Wrapper = Words});
}

TEST_F(RaceTest, ChangesLandedWhileAnEditIsSavedStandAndTheEditIsKept) {
  struct Case {
    std::string Label;
    bool Existed;  // the event file stood when the edit began
  };
  for (const Case& C : {Case{"over the file read", true}, Case{"where there was none", false}}) {
    SCOPED_TRACE(C.Label);
    TempDir Work;
    TempDir Copies;
    if (C.Existed) WriteFile(Work / "qarl.cfg", "7:30 12\n");
    const std::string Edit = "8:45 20\n";
    Result R;
    ASSERT_TRUE(ChangeWhilePublishing(
        Work, [&] { R = EditHeldBack(Work, Copies, Edit); }, [&] { RenameIn(Work / "qarl.cfg", Theirs); }))
        << R.Err;
    EXPECT_EQ(R.Status, 2);
    const std::string Head =
        "tarquel-edit: 'qarl.cfg' changed while it was edited; nothing saved. The edit is kept in '";
    ASSERT_TRUE(R.Err.starts_with(Head) && R.Err.ends_with("/qarl.cfg'\n")) << R.Err;
    const std::string Kept = R.Err.substr(Head.size(), R.Err.size() - Head.size() - 2);
    EXPECT_TRUE(Kept.starts_with(Copies.Path() + "/")) << Kept;
    EXPECT_EQ(ReadFile(Kept), Edit);
    EXPECT_EQ(ReadFile(Work / "qarl.cfg"), Theirs);
    EXPECT_EQ(Work.Names(), (std::vector<std::string>{"qarl.cfg"}));
  }
}

#endif  // defined(TARQUEL_EDIT_BINARY)

}  // namespace
