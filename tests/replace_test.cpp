// SPDX-License-Identifier: MIT
// The replacement of a file in the system layer: temporary names that
// collide, links other users planted, concurrent runs, access lists and
// attributes, and directories that limit what can be done in them.

#include "system/replace.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/test_support.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#endif

namespace {

const std::string NewText = Schedule({Slot(450, 12)});

// Passes nullptr where ReplaceOverRead passes an expectation, so the file is replaced without
// comparing it to an earlier read.
ReplaceOutcome Replace(const std::string& Path) {
  const auto* Bytes = reinterpret_cast<const std::uint8_t*>(NewText.data());
  return ReplaceFileSafely(Path.c_str(), {Bytes, NewText.size()}, nullptr);
}

// Scripted bits for temporary names: a test puts a file under the name made from Taken and leaves
// the name made from Free unused. Their values do not matter as long as the two differ, also after
// the last byte of Taken is changed.
constexpr TemporaryBits Taken = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
constexpr TemporaryBits Free = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};

/// Replaces Path with NewText over the file Read stamped and Old held,
/// keeping the new bytes in Kept where that file changed.
ReplaceOutcome ReplaceOverRead(const std::string& Path, const FileStamp& Read, const std::string& Old,
                               std::string& Kept) {
  // Room is static and keeps the bytes of earlier calls, so what it holds counts only up to
  // KeptSize.
  static std::array<char, 4096> Room;
  const auto* Bytes = reinterpret_cast<const std::uint8_t*>(NewText.data());
  // Expected points into Old and Room without copying them, so both must outlive the call. It is a
  // named variable because KeptSize is read back from it afterwards.
  ReplaceExpectation Expected{Read, {reinterpret_cast<const std::uint8_t*>(Old.data()), Old.size()}, Room};
  const ReplaceOutcome Outcome = ReplaceFileSafely(Path.c_str(), {Bytes, NewText.size()}, Expected);
  Kept.assign(Room.data(), Expected.KeptSize);
  return Outcome;
}

// Each case stamps the name, lets another writer change it, and then replaces with the outdated
// stamp. The other writer's state must win, and the new bytes must land beside it under the name
// with .tarquel-new added.
TEST(OverReadTest, AFileChangedSinceItWasReadStaysAndTheNewBytesAreKeptBeside) {
  struct Case {
    std::string Label;
    bool Existed;  // a file stood when it was read
    std::function<void(const std::string& Path)> Change;
    std::string Stands;  // what the name holds after, "" for nothing
  };
  const std::string Old = OldSchedule();
  const std::string Theirs = Schedule({Slot(60, 1)});
  const std::vector<Case> Cases = {
    {"rewritten in place, same size", true, [&](const std::string& P) { WriteFile(P, Theirs); }, Theirs},
    {"replaced by a rename", true,
     [&](const std::string& P) {
       // The rename puts another file under the name, unlike the first case, which writes through
       // the file already there.
       WriteFile(P + ".other", Theirs);
       std::filesystem::rename(P + ".other", P);
     },
     Theirs},
    {"removed", true, [](const std::string& P) { std::filesystem::remove(P); }, ""},
    {"made where there was none", false, [&](const std::string& P) { WriteFile(P, Theirs); }, Theirs},
#if !defined(_WIN32)
    // Its status change time alone tells.
    {"given other permissions", true, [](const std::string& P) { ASSERT_EQ(::chmod(P.c_str(), 0604), 0); }, Old},
#endif
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    TempDir Dir;
    const std::string Path = Dir / "s.cfg";
    if (C.Existed) WriteFile(Path, Old);
    FileStamp Read;
    // A missing file is no error here: the case without an old file also expects 0, and its stamp
    // then records that nothing was there.
    ASSERT_EQ(StampOf(Path.c_str(), Read), 0);
    C.Change(Path);
    std::string Kept;
    const ReplaceOutcome Outcome = ReplaceOverRead(Path, Read, C.Existed ? Old : "", Kept);
    EXPECT_TRUE(Outcome.Changed);
    EXPECT_FALSE(Outcome.Replaced);
    // A missing file reads as "" here, and the list of names below tells it apart from an empty
    // one.
    EXPECT_EQ(std::filesystem::exists(Path) ? ReadFile(Path) : "", C.Stands);
    EXPECT_TRUE(Kept.ends_with("s.cfg.tarquel-new")) << Kept;
    EXPECT_EQ(ReadFile(Dir / "s.cfg.tarquel-new"), NewText);
    std::vector<std::string> Names = {"s.cfg", "s.cfg.tarquel-new"};
    // In the removed case the name must stay gone. The first entry is dropped, leaving
    // s.cfg.tarquel-new alone.
    if (C.Stands.empty()) Names.erase(Names.begin());
    EXPECT_EQ(Dir.Names(), Names);
  }
}

#if !defined(_WIN32)
// The stamp is taken through the link and the change is made to the file behind it. The kept file
// must therefore stand in real, next to the target, and not next to the link.
TEST(OverReadTest, PastALinkTheKeptFileIsNamedByItsWholePath) {
  TempDir Dir;
  std::filesystem::create_directory(Dir / "real");
  WriteFile(Dir / "real/s.cfg", OldSchedule());
  std::filesystem::create_symlink("real/s.cfg", Dir / "s.cfg");
  FileStamp Read;
  ASSERT_EQ(StampOf((Dir / "s.cfg").c_str(), Read), 0);
  WriteFile(Dir / "real/s.cfg", Schedule({Slot(60, 1)}));
  std::string Kept;
  EXPECT_TRUE(ReplaceOverRead(Dir / "s.cfg", Read, OldSchedule(), Kept).Changed);
  // canonical also resolves links in the path of the temporary directory itself, without which the
  // expected text could differ from the resolved path that is reported.
  EXPECT_EQ(Kept, std::filesystem::canonical(Dir / "real").string() + "/s.cfg.tarquel-new");
  EXPECT_EQ(ReadFile(Kept), NewText);
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "s.cfg"));
}
#endif

// The counterpart of the changed cases: with nothing done between stamp and replacement, both an
// existing file and a missing one must pass the comparison. A false alarm would show as Changed
// and as a second name in the directory.
TEST(OverReadTest, TheFileAsReadIsReplacedAndNothingKept) {
  for (const bool Existed : {true, false}) {
    SCOPED_TRACE(Existed);
    TempDir Dir;
    const std::string Path = Dir / "s.cfg";
    if (Existed) WriteFile(Path, OldSchedule());
    FileStamp Read;
    ASSERT_EQ(StampOf(Path.c_str(), Read), 0);
    std::string Kept;
    const ReplaceOutcome Outcome = ReplaceOverRead(Path, Read, Existed ? OldSchedule() : "", Kept);
    EXPECT_EQ(Outcome.Error, 0);
    EXPECT_TRUE(Outcome.Replaced);
    EXPECT_FALSE(Outcome.Changed);
    EXPECT_EQ(Kept, "");
    EXPECT_EQ(ReadFile(Path), NewText);
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"s.cfg"});
  }
}

// The script yields the taken name twice and then the free one, so exactly three draws are used.
// The file under the taken name may belong to someone else and must be neither overwritten nor
// cleaned up.
TEST(TemporaryNameTest, ATakenNameIsSteppedAroundAndTheFileThereKept) {
  TempDir Dir;
  WriteFile(Dir / "s.scd", OldSchedule());
  WriteFile(Dir / TemporaryNameFor(Taken), "left by a killed run");
  // Bits is not passed to Replace, so it must be constructed first and stay alive until the
  // replacement is done.
  const ScriptedTemporaryBits Bits({Taken, Taken, Free});
  const ReplaceOutcome Outcome = Replace(Dir / "s.scd");
  EXPECT_EQ(Outcome.Error, 0);
  EXPECT_TRUE(Outcome.Replaced);
  EXPECT_EQ(Bits.Used(), 3U);
  EXPECT_EQ(ReadFile(Dir / "s.scd"), NewText);
  EXPECT_EQ(ReadFile(Dir / TemporaryNameFor(Taken)), "left by a killed run");
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{TemporaryNameFor(Taken), "s.scd"}));
}

// The script has a single entry, yet more than one draw is expected, so a collision is retried
// before the run gives up. The error reported is that of the last failed creation, and the step
// shows that the old file was not touched yet.
TEST(TemporaryNameTest, WhenEveryNameTriedIsTakenTheOldFileStaysAndNothingIsAdded) {
  TempDir Dir;
  WriteFile(Dir / "s.scd", OldSchedule());
  WriteFile(Dir / TemporaryNameFor(Taken), "left by a killed run");
  const ScriptedTemporaryBits Bits({Taken});
  const ReplaceOutcome Outcome = Replace(Dir / "s.scd");
#if defined(_WIN32)
  EXPECT_EQ(Outcome.Error, 80);  // ERROR_FILE_EXISTS
#else
  EXPECT_EQ(Outcome.Error, EEXIST);
#endif
  EXPECT_EQ(Outcome.Step, ReplaceStep::CreatingTemporary);
  EXPECT_FALSE(Outcome.Replaced);
  EXPECT_GT(Bits.Used(), 1U);
  EXPECT_EQ(ReadFile(Dir / "s.scd"), OldSchedule());
  EXPECT_EQ(ReadFile(Dir / TemporaryNameFor(Taken)), "left by a killed run");
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{TemporaryNameFor(Taken), "s.scd"}));
}

// Guards the lower bound on the number of tries: with fewer than sixteen, a directory holding
// these fifteen leftovers would make the replacement fail.
TEST(TemporaryNameTest, NamesLeftByEarlierRunsNeverRunOut) {
  // Fifteen names a killed run left, met one after another: the sixteenth
  // try finds a free one.
  TempDir Dir;
  WriteFile(Dir / "s.scd", OldSchedule());
  std::vector<TemporaryBits> Script;
  for (unsigned char N = 0; N < 15; ++N) {
    TemporaryBits Left = Taken;
    // Changing the last byte alone gives fifteen different names, for N from 0 to 14.
    Left[7] = N;
    WriteFile(Dir / TemporaryNameFor(Left), "left");
    Script.push_back(Left);
  }
  Script.push_back(Free);
  const ScriptedTemporaryBits Bits(Script);
  EXPECT_EQ(Replace(Dir / "s.scd").Error, 0);
  EXPECT_EQ(ReadFile(Dir / "s.scd"), NewText);
  // Fifteen leftovers plus s.scd make 16. The temporary file made from Free is not among them,
  // because it has become s.scd.
  EXPECT_EQ(Dir.Names().size(), 16U);
}

#if !defined(_WIN32)

/// Runs Command through the shell; true when it exits 0.
bool Shell(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()) == 0; }

/// The names in the directory Path, sorted.
std::vector<std::string> NamesIn(const std::string& Path) {
  std::vector<std::string> Names;
  for (const auto& Entry : std::filesystem::directory_iterator(Path)) Names.push_back(Entry.path().filename());
  std::sort(Names.begin(), Names.end());
  return Names;
}

/// What Command writes to its standard output.
std::string Output(const std::string& Command) {
  TempDir Out;
  if (std::system((Command + " >'" + Out / "out" + "' 2>/dev/null").c_str()) != 0) return "(failed: " + Command + ")";
  return ReadFile(Out / "out");
}

// Each case plants one or two links and replaces through the first. Trust follows the owner of
// each link on the way, not the folder: root's link works even in the other user's folder, while
// the other user's link is refused everywhere.
TEST(PlantedLinkTest, ALinkIsFollowedOnlyWhenItsOwnerIsTheRunnerOrRoot) {
  REQUIRE_OTHER_USERS();
  TempDir Dir;
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
  struct Folder {
    std::string Name;
    mode_t Mode;
    int Owner;
    int Group;
  };
  // A setgid folder of root that the other user's group may write, a folder
  // of the other user, sticky and world-writable or not, and one like /tmp.
  for (const Folder& F : {Folder{"group", 02775, 0, OtherGroup}, Folder{"theirs", 0755, OtherUser, OtherGroup},
                          Folder{"theirs-sticky", 01777, OtherUser, OtherGroup}, Folder{"tmp", 01777, 0, 0}}) {
    std::filesystem::create_directory(Dir / F.Name);
    ASSERT_EQ(::chown((Dir / F.Name).c_str(), static_cast<uid_t>(F.Owner), static_cast<gid_t>(F.Group)), 0);
    // The mode is set by chmod because the one given at creation passes through the umask, which
    // would take away write bits such as the group's in 02775.
    ASSERT_EQ(::chmod((Dir / F.Name).c_str(), F.Mode), 0);
  }
  struct Link {
    std::string At;
    std::string To;
    int Owner;
  };
  struct Case {
    std::string Label;
    // A target is relative to the folder of its link, so ../victim names the file in the top
    // directory from each of the folders.
    std::vector<Link> Links;  // made in order; the run replaces the first
    bool Followed;
  };
  const Case Cases[] = {
      {"the other user's link in a group folder", {{"group/s.scd", "../victim", OtherUser}}, false},
      {"the other user's link in his folder", {{"theirs/s.scd", "../victim", OtherUser}}, false},
      {"the other user's link in his sticky folder", {{"theirs-sticky/s.scd", "../victim", OtherUser}}, false},
      {"the other user's dangling link", {{"theirs/s.scd", "../created", OtherUser}}, false},
      {"root's link into the other user's link",
       {{"tmp/s.scd", "../theirs/s.scd", 0}, {"theirs/s.scd", "../victim", OtherUser}},
       false},
      {"root's own link in the other user's folder", {{"theirs/s.scd", "../victim", 0}}, true},
      {"root's own link in a group folder", {{"group/s.scd", "../victim", 0}}, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    // Written anew for each case, since a followed link leaves NewText in it.
    WriteFile(Dir / "victim", OldSchedule());
    std::filesystem::remove(Dir / "created");
    for (const Link& L : C.Links) {
      // remove and lchown act on the link itself and not on its target. The link of an earlier
      // case has to go first, because create_symlink fails on a name that exists.
      std::filesystem::remove(Dir / L.At);
      std::filesystem::create_symlink(L.To, Dir / L.At);
      ASSERT_EQ(::lchown((Dir / L.At).c_str(), static_cast<uid_t>(L.Owner), static_cast<gid_t>(L.Owner)), 0);
    }
    // With two links, the first belongs to root and passes. The refusal must then come from the
    // second, tmp/s.scd to theirs/s.scd to victim, so checking the first link alone would not be
    // enough.
    const ReplaceOutcome Outcome = Replace(Dir / C.Links[0].At);
    if (C.Followed) {
      EXPECT_EQ(Outcome.Error, 0);
      EXPECT_EQ(ReadFile(Dir / "victim"), NewText);
    } else {
      EXPECT_EQ(Outcome.Error, EACCES);
      EXPECT_EQ(Outcome.Step, ReplaceStep::Checking);
      EXPECT_EQ(ReadFile(Dir / "victim"), OldSchedule());
      // For the dangling link, following it would create a file where the other user chose. Its
      // absence shows that nothing was made.
      EXPECT_FALSE(std::filesystem::exists(Dir / "created"));
    }
    // A followed link must survive as well: the target is replaced, not the link.
    for (const Link& L : C.Links) EXPECT_TRUE(std::filesystem::is_symlink(Dir / L.At)) << L.At;
    for (const char* F : {"group", "theirs", "theirs-sticky", "tmp"}) {
      // With links alone in the folders, there is neither a leftover temporary file nor a plain
      // file that took the place of a link.
      for (const auto& Entry : std::filesystem::directory_iterator(Dir / F)) {
        EXPECT_TRUE(std::filesystem::is_symlink(Entry.path())) << Entry.path();
      }
    }
  }
}

// Takes the refusal through the whole program. The exit status is the error number itself, and the
// message pads it to three digits, so EACCES, 13 on Linux, appears as 013.
TEST(PlantedLinkTest, TheRunStopsAtCheckingTheScheduleFile) {
  REQUIRE_OTHER_USERS();
  TempDir Dir;
  WriteFile(Dir / "victim", OldSchedule());
  std::filesystem::create_directory(Dir / "theirs");
  ASSERT_EQ(::chown((Dir / "theirs").c_str(), OtherUser, OtherGroup), 0);
  WriteFile(Dir / "theirs/qarl.cfg", "7:30 12\r\n");
  std::filesystem::create_symlink("../victim", Dir / "theirs/qarl.scd");
  ASSERT_EQ(::lchown((Dir / "theirs/qarl.scd").c_str(), OtherUser, OtherGroup), 0);
  const Result R = RunTarquelIn(Dir, {}, {.Within = "theirs"});
  EXPECT_EQ(R.Status, EACCES);
  EXPECT_EQ(R.Err, "Runtime error 013 at checking schedule file 'qarl.scd' (Permission denied).\n");
  EXPECT_EQ(ReadFile(Dir / "victim"), OldSchedule());
}

// Here the runner is not root, so what lets the link through is that its owner and the runner are
// the same user.
TEST(PlantedLinkTest, AUsersOwnLinkIsFollowedInAFolderOfHisOwn) {
  REQUIRE_OTHER_USERS();
  for (const int User : {ThirdUser, WideUser}) {
    SCOPED_TRACE(User);
    TempDir Dir;
    PrepareShared(Dir);
    WriteFile(Dir / "own", OldSchedule());
    ASSERT_EQ(::chown((Dir / "own").c_str(), static_cast<uid_t>(User), static_cast<gid_t>(User)), 0);
    std::filesystem::create_symlink("own", Dir / "qarl.scd");
    // chown would follow the link and change the file own a second time. The link would then stay
    // root's, and the test would pass for the wrong reason.
    ASSERT_EQ(::lchown((Dir / "qarl.scd").c_str(), static_cast<uid_t>(User), static_cast<gid_t>(User)), 0);
    const Result R = RunTarquelIn(Dir, {}, {.RunAsUser = User, .RunAsGroup = User});
    EXPECT_EQ(R.Status, 0) << R.Err;
    EXPECT_EQ(ReadFile(Dir / "own"), NewText);
  }
}

// A symbolic link can be given a second name by a hard link, so its owner no longer tells who put
// it where it is. Such a link is followed only if nobody but the runner or root can add names to
// the folder, or if the link is the runner's own in the runner's folder.
TEST(PlantedLinkTest, ALinkWithASecondNameIsFollowedOnlyWhereNobodyElseCouldHaveNamedIt) {
  REQUIRE_OTHER_USERS();
  struct Case {
    std::string Label;
    int FolderOwner;
    mode_t FolderMode;
    int LinkOwner;
    int Runner;  // -1: root
    bool Followed;
  };
  const Case Cases[] = {
      {"root's link in another user's folder, root runs", ThirdUser, 0755, 0, -1, false},
      {"root's link in a folder like /tmp, root runs", 0, 01777, 0, -1, false},
      {"root's link in the user's folder, the user runs", ThirdUser, 0755, 0, ThirdUser, false},
      {"the user's own link in the user's folder", ThirdUser, 0755, ThirdUser, ThirdUser, true},
      {"root's own link in root's folder, root runs", 0, 0755, 0, -1, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    TempDir Dir;
    // A run as another user has to pass through this directory to reach folder.
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
    const std::string Folder = Dir / "folder";
    std::filesystem::create_directory(Folder);
    WriteFile(Folder + "/qarl.cfg", "7:30 12\r\n");
    WriteFile(Folder + "/victim", OldSchedule());
    for (const std::string& Name : {Folder, Folder + "/qarl.cfg", Folder + "/victim"}) {
      ASSERT_EQ(::chown(Name.c_str(), static_cast<uid_t>(C.FolderOwner), static_cast<gid_t>(C.FolderOwner)), 0);
    }
    ASSERT_EQ(::chmod(Folder.c_str(), C.FolderMode), 0);
    // The link is made elsewhere and then given the schedule's name as its
    // second, as root may whatever fs.protected_hardlinks says.
    std::filesystem::create_symlink("victim", Dir / "first");
    ASSERT_EQ(::lchown((Dir / "first").c_str(), static_cast<uid_t>(C.LinkOwner), static_cast<gid_t>(C.LinkOwner)), 0);
    // Without AT_SYMLINK_FOLLOW, linkat names the symbolic link itself and not the victim. Since
    // first stays in place, the link has two names during the run.
    ASSERT_EQ(::linkat(AT_FDCWD, (Dir / "first").c_str(), AT_FDCWD, (Folder + "/qarl.scd").c_str(), 0), 0);
    Options With{.Within = "folder"};
    // With -1 the options keep their defaults, and the run has the user of the test itself.
    if (C.Runner >= 0) {
      With.RunAsUser = C.Runner;
      With.RunAsGroup = C.Runner;
    }
    const Result R = RunTarquelIn(Dir, {}, With);
    if (C.Followed) {
      EXPECT_EQ(R.Status, 0) << R.Err;
      EXPECT_EQ(ReadFile(Folder + "/victim"), NewText);
    } else {
      EXPECT_EQ(R.Status, EACCES);
      EXPECT_EQ(R.Err, "Runtime error 013 at checking schedule file 'qarl.scd' (Permission denied).\n");
      EXPECT_EQ(ReadFile(Folder + "/victim"), OldSchedule());
    }
    EXPECT_TRUE(std::filesystem::is_symlink(Folder + "/qarl.scd"));
  }
}

/// Runs the program Runs times in Dir, Together at a time, and returns how
/// many runs failed, with the error output of the first that did.
std::pair<int, std::string> RunTogether(const TempDir& Dir, int Runs, int Together) {
  TempDir Logs;
  int Failed = 0;
  std::string First;
  std::vector<std::pair<pid_t, std::string>> Running;
  // The oldest run is waited for, within its deadline.
  const auto Reap = [&] {
    // The count goes up for failed runs alone, and the log is read only while it was still 0.
    // First therefore belongs to the first failure in starting order, which need not be the first
    // to end.
    if (WaitForChild(Running.front().first) != 0 && Failed++ == 0) First = ReadFile(Running.front().second);
    Running.erase(Running.begin());
  };
  for (int Run = 0; Run < Runs; ++Run) {
    if (static_cast<int>(Running.size()) == Together) Reap();
    // One log for each run keeps the messages of parallel runs from mixing.
    const std::string Log = Logs / std::to_string(Run);
    const pid_t Child = ::fork();
    if (Child == 0) {
      const int Err = ::open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int Null = ::open("/dev/null", O_WRONLY);
      if (Err < 0 || Null < 0 || ::dup2(Err, 2) < 0 || ::dup2(Null, 1) < 0 || ::chdir(Dir.Path().c_str()) != 0) {
        // _exit leaves the child without running the destructors and exit handlers it shares with
        // the test, which could remove directories still in use. Status 120 means that the setup
        // failed and 122 that the program did not start.
        _exit(120);
      }
      ExecProgram(TARQUEL_BINARY);
      _exit(122);
    }
    Running.emplace_back(Child, Log);
  }
  while (!Running.empty()) Reap();
  // No child is running any more at this point, so Logs can be removed.
  return {Failed, First};
}

TEST(ConcurrentRunTest, RunsOnOneScheduleAllSucceed) {
  // Another run's rename may land between the kernel's lookup of the name
  // and the walk along it; neither a plain name nor one behind a link may
  // then be taken for a name that leads somewhere else.
  for (const bool Linked : {false, true}) {
    SCOPED_TRACE(Linked ? "through a link" : "a plain name");
    TempDir Dir;
    WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
    WriteFile(Dir / "target.scd", OldSchedule());
    if (Linked) std::filesystem::create_symlink("target.scd", Dir / "qarl.scd");
    const auto [Failed, First] = RunTogether(Dir, 400, 40);
    EXPECT_EQ(Failed, 0) << First;
    // Through a link, the text must be in target.scd. A run that had renamed its file over the
    // link would leave the old schedule there.
    EXPECT_EQ(ReadFile(Dir / (Linked ? "target.scd" : "qarl.scd")), NewText);
  }
}

/// True when Dir's file system keeps access lists and user attributes,
/// and the tools to set them are here.
bool AttributesWork(const TempDir& Dir) {
  WriteFile(Dir / "probe", "");
  const bool Works = Shell("setfacl -m u:" + std::to_string(OtherUser) + ":rw '" + Dir / "probe" + "'") &&
                     Shell("setfattr -n user.probe -v 1 '" + Dir / "probe" + "'") && Shell("getfacl --version") &&
                     Shell("getfattr --version");
  std::filesystem::remove(Dir / "probe");
  return Works;
}

TEST(AccessListTest, TheOldFilesAccessListAndUserAttributesStay) {
  TempDir Dir;
  if (!AttributesWork(Dir)) GTEST_SKIP() << "no access lists or user attributes on " << Dir.Path();
  const std::string Path = Dir / "s.scd";
  WriteFile(Path, OldSchedule());
  ASSERT_TRUE(Shell("setfacl -m u::rw,u:" + std::to_string(OtherUser) + ":rw,g::r,m::rw,o::r '" + Path + "'"));
  ASSERT_TRUE(Shell("setfattr -n user.kivo -v slot-owner '" + Path + "'"));
  // An attribute without a value has a length of 0, which must not be read as the attribute being
  // absent.
  ASSERT_TRUE(Shell("setfattr -n user.empty '" + Path + "'"));
  const std::string Acl = Output("getfacl -c '" + Path + "'");
  const std::string Attributes = Output("getfattr -d -m '^user\\.' '" + Path + "'");
  // Makes sure the list was really set and read. Otherwise two equal outputs without it would pass
  // the comparison below.
  ASSERT_NE(Acl.find("user:" + std::to_string(OtherUser) + ":rw-"), std::string::npos) << Acl;
  struct stat Before {};
  ASSERT_EQ(::stat(Path.c_str(), &Before), 0);
  EXPECT_EQ(Replace(Path).Error, 0);
  EXPECT_EQ(ReadFile(Path), NewText);
  EXPECT_EQ(Output("getfacl -c '" + Path + "'"), Acl);
  EXPECT_EQ(Output("getfattr -d -m '^user\\.' '" + Path + "'"), Attributes);
  struct stat After {};
  ASSERT_EQ(::stat(Path.c_str(), &After), 0);
  // The old file still exists while the new one is made, so the two have different inode numbers.
  // A file rewritten in place would keep its list without anything being copied, and the test
  // would show nothing.
  EXPECT_NE(After.st_ino, Before.st_ino);
  EXPECT_EQ(After.st_mode, Before.st_mode);
}

TEST(AccessListTest, ADirectorysDefaultListIsNotAddedToAFileThatHadNone) {
  TempDir Dir;
  if (!AttributesWork(Dir)) GTEST_SKIP() << "no access lists or user attributes on " << Dir.Path();
  const std::string Path = Dir / "s.scd";
  WriteFile(Path, OldSchedule());
  ASSERT_EQ(::chmod(Path.c_str(), 0640), 0);
  // Set after the file was written, so the old file has no list while any file made later in the
  // directory inherits one. The replacement has to take the inherited list off its temporary file.
  ASSERT_TRUE(Shell("setfacl -d -m u:" + std::to_string(OtherUser) + ":rw '" + Dir.Path() + "'"));
  const std::string Acl = Output("getfacl -c '" + Path + "'");
  EXPECT_EQ(Replace(Path).Error, 0);
  EXPECT_EQ(Output("getfacl -c '" + Path + "'"), Acl);
  struct stat After {};
  ASSERT_EQ(::stat(Path.c_str(), &After), 0);
  // On a file with an access list, the group bits show the mask of the list, so a list left behind
  // could change them too.
  EXPECT_EQ(After.st_mode & 07777, 0640U);
}

TEST(ModeTest, SetIdAndStickyBitsOfTheRunnersOwnFileStay) {
  TempDir Dir;
  const std::string Path = Dir / "s.scd";
  // The smallest and largest of the bits above 0777, each alone and all.
  for (const mode_t Mode : {mode_t{01644}, mode_t{02640}, mode_t{04600}, mode_t{07755}, mode_t{0640}}) {
    SCOPED_TRACE(Mode);
    WriteFile(Path, OldSchedule());
    // The mode is set after the write, because writing to a file can clear its set-id bits.
    ASSERT_EQ(::chmod(Path.c_str(), Mode), 0);
    EXPECT_EQ(Replace(Path).Error, 0);
    struct stat After {};
    ASSERT_EQ(::stat(Path.c_str(), &After), 0);
    EXPECT_EQ(After.st_mode & 07777, Mode);
    EXPECT_EQ(ReadFile(Path), NewText);
  }
}

// A new file made by root belongs to root, so owner, group and mode all have to be carried over
// for the result to look like the old file.
TEST(ModeTest, RootKeepsTheSetIdBitsOfAnotherUsersFile) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to make files of other users";
  TempDir Dir;
  const std::string Path = Dir / "s.scd";
  WriteFile(Path, OldSchedule());
  ASSERT_EQ(::chown(Path.c_str(), OtherUser, OtherGroup), 0);
  // Comes after chown, which clears the set-id bits of an executable file.
  ASSERT_EQ(::chmod(Path.c_str(), 06750), 0);
  EXPECT_EQ(Replace(Path).Error, 0);
  struct stat After {};
  ASSERT_EQ(::stat(Path.c_str(), &After), 0);
  EXPECT_EQ(After.st_mode & 07777, 06750U);
  EXPECT_EQ(After.st_uid, static_cast<uid_t>(OtherUser));
  EXPECT_EQ(After.st_gid, static_cast<gid_t>(OtherGroup));
}

// Mode 0300 allows making, renaming and finding files by name, but not opening the directory for
// reading. Where that fails after the replacement, the run must still report success. It runs as
// ThirdUser because root is not held back by mode bits.
TEST(HostileDirectoryTest, AWriteAndSearchOnlyDirectoryIsReplacedInAndReportsSuccess) {
  REQUIRE_OTHER_USERS();
  TempDir Dir;
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
  std::filesystem::create_directory(Dir / "box");
  WriteFile(Dir / "box/qarl.cfg", "7:30 12\r\n");
  WriteFile(Dir / "box/qarl.scd", OldSchedule());
  for (const char* Name : {"box/qarl.cfg", "box/qarl.scd", "box"}) {
    ASSERT_EQ(::chown((Dir / Name).c_str(), ThirdUser, ThirdUser), 0);
  }
  ASSERT_EQ(::chmod((Dir / "box").c_str(), 0300), 0);
  const Result R = RunTarquelIn(Dir, {}, {.RunAsUser = ThirdUser, .RunAsGroup = ThirdUser, .Within = "box"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, Complete);
  EXPECT_EQ(R.Err, "");
  ASSERT_EQ(::chmod((Dir / "box").c_str(), 0700), 0);
  EXPECT_EQ(ReadFile(Dir / "box/qarl.scd"), NewText);
  // Two names alone show that the temporary file was renamed and not left behind, which the run's
  // owner could not have seen by listing the folder.
  EXPECT_EQ(NamesIn(Dir / "box"), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
}

// An append-only directory lets files be made but neither renamed nor removed. A temporary file
// made there could not take the old name or be cleaned up, so the refusal has to come before it
// exists.
TEST(HostileDirectoryTest, AnAppendOnlyDirectoryIsRefusedBeforeATemporaryFileIsMade) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to make a directory append-only";
  TempDir Dir;
  std::filesystem::create_directory(Dir / "log");
  WriteFile(Dir / "log/qarl.cfg", "7:30 12\r\n");
  WriteFile(Dir / "log/qarl.scd", OldSchedule());
  if (!Shell("chattr +a '" + Dir / "log" + "'")) {
    GTEST_SKIP() << "the file system of " << Dir.Path() << " has no append-only attribute";
  }
  const Result R = RunTarquelIn(Dir, {}, {.Within = "log"});
  const std::vector<std::string> Names = NamesIn(Dir / "log");
  // The attribute is taken off before the results are checked, since the directory could not be
  // removed with it. An assertion that left the test before this line would leave it set.
  EXPECT_TRUE(Shell("chattr -a '" + Dir / "log" + "'"));
  EXPECT_EQ(Names, (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
  // EPERM is 1 on Linux, which the message pads to 001.
  EXPECT_EQ(R.Status, EPERM);
  EXPECT_EQ(R.Err,
            "Runtime error 001 at creating temporary file for schedule file 'qarl.scd' (Operation not permitted).\n");
  EXPECT_EQ(ReadFile(Dir / "log/qarl.scd"), OldSchedule());
}

#endif  // !defined(_WIN32)

}  // namespace
