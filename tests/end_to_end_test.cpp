// SPDX-License-Identifier: MIT
// Runs the built program in a fresh directory and compares the whole
// console output, the exit status and the schedule bytes.

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

TEST(EndToEndTest, CompilesAnEventFileWithEachStyleOfLineEnd) {
  struct Case {
    std::string Name;
    std::string Events;
  };
  const Case Cases[] = {
      {"CR LF", "; nightly\r\n7:30 12\r\n\r\n23:59 255 last\r\n"},
      {"LF", "; nightly\n7:30 12\n\n23:59 255 last\n"},
      {"CR", "; nightly\r7:30 12\r\r23:59 255 last"},
      {"Ctrl-Z", "; nightly\r\n7:30 12\r\n23:59 255\x1A\r\n1:00 1\r\n"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TempDir Dir;
    WriteFile(Dir / "qarl.cfg", C.Events);
    const Result R = RunTarquelIn(Dir, {});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, Complete);
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(ReadFile(Dir / "qarl.scd"), Schedule({Slot(450, 12), Slot(1439, 255)}));
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
  }
}

TEST(EndToEndTest, EmptyAndCommentOnlyFilesGiveTenEmptySlots) {
  for (const std::string Events : {"", "; only\r\n;comments\r\n\r\n"}) {
    TempDir Dir;
    WriteFile(Dir / "qarl.cfg", Events);
    const Result R = RunTarquelIn(Dir, {});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(R.Out, Complete);
    EXPECT_EQ(ReadFile(Dir / "qarl.scd"), Schedule({}));
  }
}

TEST(EndToEndTest, TakesTenEventsAndPassesOverABadEleventhLine) {
  TempDir Dir;
  std::string Events;
  std::vector<std::string> Slots;
  for (int I = 0; I < 10; ++I) {
    Events += std::to_string(I) + ":1" + std::to_string(I) + " " + std::to_string(I * 20) + "\r\n";
    Slots.push_back(Slot(static_cast<std::uint16_t>(I * 60 + 10 + I), static_cast<std::uint8_t>(I * 20)));
  }
  WriteFile(Dir / "qarl.cfg", Events + "not an event\r\n");
  const Result R = RunTarquelIn(Dir, {});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(R.Out, Complete);
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), Schedule(Slots));

  // Two runs over the same file give the same bytes.
  EXPECT_EQ(RunTarquelIn(Dir, {}).Status, 0);
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), Schedule(Slots));
}

TEST(EndToEndTest, ALongerScheduleBecomesExactly40Bytes) {
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
  WriteFile(Dir / "qarl.scd", std::string(4096, 'x'));
  EXPECT_EQ(RunTarquelIn(Dir, {}).Status, 0);
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), Schedule({Slot(450, 12)}));
}

TEST(EndToEndTest, EveryReportedErrorLeavesTheScheduleAsItWas) {
  struct Case {
    std::vector<std::string> Arguments;
    std::string Events;  // qarl.cfg and FOO.cfg, unless empty
    std::string Output;
  };
  const std::string Events = "7:30 12\r\n";
  const std::string Long(256, '9');
  const Case Cases[] = {
    {{"-x"}, Events, Banner + ErrorBlock(KeptText("UnknownOption") + "-X'")},
    {{"-"}, Events, Banner + ErrorBlock(KeptText("UnknownOption") + "-'")},
    {{"-efoo", "bar"}, Events, Banner + ErrorBlock(KeptText("NoDash"))},
    {{"/e"}, Events, Banner + ErrorBlock(KeptText("NoDash"))},
    {{}, "", Banner + ErrorBlock("Trouble opening event file 'qarl.cfg'")},
    {{"-E"}, Events, Banner + ErrorBlock("Trouble opening event file '.cfg'")},
#if !defined(_WIN32)
    // Windows arguments are UTF-16: windows_test.cpp has the Unicode rows.
    {{"-e\xE9vt"}, Events, Banner + ErrorBlock("Trouble opening event file '\xE9VT.cfg'")},
    // A lone byte from 80 to 9F is a C1 control to a terminal; inside a
    // UTF-8 character it is part of a letter.
    {{"-x\x9B"
      "2J"},
     Events,
     Banner + ErrorBlock("Unknow option '-X\\x9B2J'")},
    {{"-e\xE2\x80\x9Bt"}, Events, Banner + ErrorBlock("Trouble opening event file '\xE2\x80\x9BT.cfg'")},
#endif
    {{}, "7:30\r\n", Banner + Reading + ErrorBlock("Missing errorlevel speficification in one of your events.")},
    {{}, "7:30 65536\r\n", Banner + Reading + ErrorBlock("Can't make sense of errorlevel '65536'")},
    {{}, "1:00 1\r\n24:00 1\r\n", Banner + Reading + ErrorBlock("Invalid time format '24:00'")},
    {{},
     "7:30 " + Long + "\r\n",
     Banner + Reading + ErrorBlock(("Can't make sense of errorlevel '" + Long).substr(0, 255))},
    // Lines end at a line feed too, so this is two lines, the second bad.
    {{}, "7:30 1\n7:3O 2\n", Banner + Reading + ErrorBlock("Invalid time format '7:3O'")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Events + (C.Arguments.empty() ? "" : C.Arguments[0]));
    TempDir Dir;
    std::vector<std::string> Names = {"qarl.scd"};
    if (!C.Events.empty()) {
      WriteFile(Dir / "qarl.cfg", C.Events);
      WriteFile(Dir / "FOO.cfg", C.Events);
      Names = {"FOO.cfg", "qarl.cfg", "qarl.scd"};
    }
    WriteFile(Dir / "qarl.scd", OldSchedule());
    const Result R = RunTarquelIn(Dir, C.Arguments);
    EXPECT_EQ(R.Status, 255);
    EXPECT_EQ(R.Out, C.Output);
    EXPECT_EQ(R.Err, "");
    EXPECT_EQ(ReadFile(Dir / "qarl.scd"), OldSchedule());
    EXPECT_EQ(Dir.Names(), Names);
  }
}

TEST(EndToEndTest, ThePrefixIsUpperCasedAndTheLastOneCounts) {
  TempDir Dir;
  WriteFile(Dir / "SECOND.cfg", "0:01 1\r\n");
  WriteFile(Dir / ".cfg", "0:02 2\r\n");
  Result R = RunTarquelIn(Dir, {"-efirst", "-esecond"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(ReadFile(Dir / "SECOND.scd"), Schedule({Slot(1, 1)}));
  R = RunTarquelIn(Dir, {"-E"});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(ReadFile(Dir / ".scd"), Schedule({Slot(2, 2)}));
}

TEST(EndToEndTest, ALongPrefixCannotTurnTheScheduleOntoTheEventFile) {
  TempDir Dir;
  // 298 letters: the argument is cut to 255 bytes, so the prefix has 253
  // and the names are the prefix with ".c" and with ".s".
  const std::string Prefix(253, 'A');
  WriteFile(Dir / (Prefix + ".c"), "7:30 12\r\n");
  const Result R = RunTarquelIn(Dir, {"-e" + std::string(298, 'a')});
  EXPECT_EQ(R.Status, 0);
  EXPECT_EQ(ReadFile(Dir / (Prefix + ".c")), "7:30 12\r\n");
  EXPECT_EQ(ReadFile(Dir / (Prefix + ".s")), Schedule({Slot(450, 12)}));
}

#if !defined(_WIN32)
// Linux only: RLIMIT_FSIZE, errno values and /dev/full. windows_test.cpp has
// the Windows counterparts.

TEST(EndToEndTest, AFailedWriteKeepsTheOldScheduleAndLeavesNoTemporaryFile) {
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
  WriteFile(Dir / "qarl.scd", OldSchedule());
  const Result R = RunTarquelIn(Dir, {}, {.NoFileSize = true});
  EXPECT_EQ(R.Status, EFBIG);
  EXPECT_EQ(R.Out, Banner + Reading + Converting);
  EXPECT_EQ(R.Err, "Runtime error 027 at writing schedule file 'qarl.scd' (File too large).\n");
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), OldSchedule());
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
}

TEST(EndToEndTest, ADirectoryAtTheScheduleNameIsAReportedRuntimeError) {
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
  std::filesystem::create_directory(Dir / "qarl.scd");
  const Result R = RunTarquelIn(Dir, {});
  EXPECT_EQ(R.Status, EISDIR);
  EXPECT_EQ(R.Out, Banner + Reading + Converting);
  EXPECT_EQ(R.Err, "Runtime error 021 at replacing schedule file 'qarl.scd' (Is a directory).\n");
  EXPECT_TRUE(std::filesystem::is_empty(Dir / "qarl.scd"));
}

TEST(EndToEndTest, AFullConsoleStopsTheRunBeforeTheScheduleIsTouched) {
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
  WriteFile(Dir / "qarl.scd", OldSchedule());
  const Result R = RunTarquelIn(Dir, {}, {.StdoutPath = "/dev/full"});
  EXPECT_EQ(R.Status, ENOSPC);
  EXPECT_EQ(R.Err, "Runtime error 028 at writing to console (No space left on device).\n");
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), OldSchedule());

  const Result Closed = RunTarquelIn(Dir, {}, {.CloseStdout = true});
  EXPECT_EQ(Closed.Status, EBADF);
  EXPECT_EQ(Closed.Err, "Runtime error 009 at writing to console (Bad file descriptor).\n");
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), OldSchedule());
}

#endif  // !defined(_WIN32)

}  // namespace

namespace {

TEST(EndToEndTest, TheBundledExamplesCompileToTheBytesTheReadmeShows) {
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", ReadFile(std::string(TARQUEL_EXAMPLES) + "/qarl.cfg"));
  WriteFile(Dir / "NIGHTLY.cfg", ReadFile(std::string(TARQUEL_EXAMPLES) + "/NIGHTLY.cfg"));
  EXPECT_EQ(RunTarquelIn(Dir, {}).Out, Complete);
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), Schedule({Slot(450, 12), Slot(725, 3), Slot(1080, 255), Slot(1439, 255)}));
  EXPECT_EQ(RunTarquelIn(Dir, {"-enightly"}).Status, 0);
  EXPECT_EQ(ReadFile(Dir / "NIGHTLY.scd"), Schedule({Slot(60, 10), Slot(150, 20)}));
}

}  // namespace

#if !defined(_WIN32)
// Linux only: owners, modes, sticky directories, symbolic links, resource
// limits and process ids. windows_test.cpp has what a Windows setting puts
// in the way.

// The replacement against what a hostile or unusual setting puts in its way.
namespace {

struct stat StatusOf(const std::string& Path) {
  struct stat Status {};
  if (::lstat(Path.c_str(), &Status) != 0) ADD_FAILURE() << "cannot stat " << Path;
  return Status;
}

TEST(HostileDirectoryTest, RootKeepsTheOwnerAndModeOfAnotherUsersSchedule) {
  REQUIRE_OTHER_USERS();
  for (const int Owner : {OtherUser, WideUser}) {
    SCOPED_TRACE(Owner);
    TempDir Dir;
    PrepareShared(Dir);
    WriteFile(Dir / "qarl.scd", OldSchedule());
    ASSERT_EQ(::chown((Dir / "qarl.scd").c_str(), static_cast<uid_t>(Owner), static_cast<gid_t>(Owner)), 0);
    ASSERT_EQ(::chmod((Dir / "qarl.scd").c_str(), 0400), 0);
    const Result R = RunTarquelIn(Dir, {});
    EXPECT_EQ(R.Status, 0);
    EXPECT_EQ(ReadFile(Dir / "qarl.scd"), Schedule({Slot(450, 12)}));
    const struct stat After = StatusOf(Dir / "qarl.scd");
    EXPECT_EQ(After.st_uid, static_cast<uid_t>(Owner));
    EXPECT_EQ(After.st_gid, static_cast<gid_t>(Owner));
    EXPECT_EQ(After.st_mode & 07777, 0400U);
  }
}

TEST(HostileDirectoryTest, AnOwnerThatCannotBeKeptStopsTheRunAndKeepsTheOldSchedule) {
  REQUIRE_OTHER_USERS();
  TempDir Dir;
  PrepareShared(Dir);
  WriteFile(Dir / "qarl.scd", OldSchedule());
  ASSERT_EQ(::chown((Dir / "qarl.scd").c_str(), OtherUser, OtherGroup), 0);
  ASSERT_EQ(::chmod((Dir / "qarl.scd").c_str(), 0666), 0);
  const Result R = RunTarquelIn(Dir, {}, {.RunAsUser = ThirdUser, .RunAsGroup = ThirdUser});
  EXPECT_EQ(R.Status, EPERM);
  EXPECT_EQ(R.Err, "Runtime error 001 at setting owner of schedule file 'qarl.scd' (Operation not permitted).\n");
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), OldSchedule());
  EXPECT_EQ(StatusOf(Dir / "qarl.scd").st_uid, static_cast<uid_t>(OtherUser));
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
}

TEST(HostileDirectoryTest, ALinkPlantedByAnotherUserInAStickyDirectoryIsNeverFollowed) {
  REQUIRE_OTHER_USERS();
  TempDir Dir;
  ASSERT_EQ(::chmod(Dir.Path().c_str(), 0755), 0);
  WriteFile(Dir / "victim", OldSchedule());
  std::filesystem::create_directory(Dir / "tmp");
  ASSERT_EQ(::chmod((Dir / "tmp").c_str(), 01777), 0);
  struct Case {
    std::string Label;
    std::string LinkTo;
    int LinkOwner;
    int Runner;  // -1: root
    bool Followed;
  };
  const Case Cases[] = {
      {"another user's link, root runs", "../victim", OtherUser, -1, false},
      {"another user's dangling link, root runs", "../created", OtherUser, -1, false},
      {"another user's link, a third user runs", "../victim", OtherUser, ThirdUser, false},
      {"root's own link", "../victim", 0, -1, true},
      {"the user's own link", "own.scd", ThirdUser, ThirdUser, true},
      {"a link of the directory's owner (root)", "own.scd", 0, ThirdUser, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    WriteFile(Dir / "victim", OldSchedule());
    WriteFile(Dir / "tmp/qarl.cfg", "7:30 12\r\n");
    ASSERT_EQ(::chmod((Dir / "tmp/qarl.cfg").c_str(), 0644), 0);
    std::filesystem::remove(Dir / "tmp/own.scd");
    std::filesystem::remove(Dir / "tmp/qarl.scd");
    std::filesystem::create_symlink(C.LinkTo, Dir / "tmp/qarl.scd");
    ASSERT_EQ(
        ::lchown((Dir / "tmp/qarl.scd").c_str(), static_cast<uid_t>(C.LinkOwner), static_cast<gid_t>(C.LinkOwner)), 0);
    Options With{.Within = "tmp"};
    if (C.Runner >= 0) {
      With.RunAsUser = C.Runner;
      With.RunAsGroup = C.Runner;
    }
    const Result R = RunTarquelIn(Dir, {}, With);
    if (C.Followed) {
      EXPECT_EQ(R.Status, 0);
      EXPECT_EQ(R.Err, "");
      EXPECT_EQ(ReadFile(Dir / ("tmp/" + C.LinkTo)), Schedule({Slot(450, 12)}));
    } else {
      EXPECT_EQ(R.Status, EACCES);
      EXPECT_EQ(R.Err, "Runtime error 013 at checking schedule file 'qarl.scd' (Permission denied).\n");
      EXPECT_EQ(ReadFile(Dir / "victim"), OldSchedule());
      EXPECT_FALSE(std::filesystem::exists(Dir / "created"));
    }
    EXPECT_TRUE(std::filesystem::is_symlink(Dir / "tmp/qarl.scd"));
  }
}

TEST(HostileDirectoryTest, WhatStandsAtTheEndOfTheLinksIsJudgedByTheKernelsView) {
  struct Case {
    std::string Label;
    std::string LinkTo;
    int Status;
    std::string Err;
  };
  const std::string Refused = "Runtime error 022 at replacing schedule file 'qarl.scd' (Invalid argument).\n";
  const Case Cases[] = {
      // Standard output is a pipe here: /dev/stdout leads to it through a
      // /proc link whose text is no path.
      {"the pipe behind /dev/stdout", "/dev/stdout", EINVAL, Refused},
      {"a device", "/dev/null", EINVAL, Refused},
      {"a /proc descriptor link", "/proc/self/fd/0", EINVAL, Refused},
      {"a directory", "/", EISDIR, "Runtime error 021 at replacing schedule file 'qarl.scd' (Is a directory).\n"},
      // The schedule must never replace the event file it was compiled from.
      {"the event file", "qarl.cfg", EINVAL, Refused},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Label);
    TempDir Dir;
    WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
    std::filesystem::create_symlink(C.LinkTo, Dir / "qarl.scd");
    const Result R = RunTarquelIn(Dir, {});
    EXPECT_EQ(R.Status, C.Status);
    EXPECT_EQ(R.Out, Banner + Reading + Converting);
    EXPECT_EQ(R.Err, C.Err);
    EXPECT_EQ(ReadFile(Dir / "qarl.cfg"), "7:30 12\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(Dir / "qarl.scd"));
    EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
  }
  // A second name of the event file (a hard link) is the event file too.
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
  std::filesystem::create_hard_link(Dir / "qarl.cfg", Dir / "qarl.scd");
  const Result R = RunTarquelIn(Dir, {});
  EXPECT_EQ(R.Status, EINVAL);
  EXPECT_EQ(R.Err, Refused);
  EXPECT_EQ(ReadFile(Dir / "qarl.cfg"), "7:30 12\r\n");

  // A /proc link to an open file that has no name any more: the kernel
  // leads to that file, and the link's text ("... (deleted)") names nothing
  // that may be made in its place.
  TempDir Gone;
  WriteFile(Gone / "qarl.cfg", "7:30 12\r\n");
  std::filesystem::create_symlink("/proc/self/fd/7", Gone / "qarl.scd");
  const Result Deleted =
      RunTarquelIn(Gone, {}, {.Wrapper = {"sh", "-c", "exec 7>gone && rm gone && exec \"$@\"", "sh"}});
  EXPECT_NE(Deleted.Status, 0);
  EXPECT_EQ(Deleted.Out, Banner + Reading + Converting);
  EXPECT_TRUE(Deleted.Err.starts_with("Runtime error ")) << Deleted.Err;
  EXPECT_TRUE(std::filesystem::is_symlink(Gone / "qarl.scd"));
  EXPECT_EQ(Gone.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
}

TEST(HostileDirectoryTest, LongLinkChainsAndLongTargetPathsWorkWhereTheKernelsDo) {
  // 25 relative links, each leaving a 200-byte directory and coming back:
  // their texts joined are far longer than a path may be.
  TempDir Dir;
  const std::string D(200, 'D');
  std::filesystem::create_directory(Dir / D);
  WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
  WriteFile(Dir / (D + "/target"), OldSchedule());
  std::filesystem::create_symlink(D + "/l1", Dir / "qarl.scd");
  for (int N = 1; N <= 25; ++N) {
    std::string Next = "target";
    if (N < 25) Next = std::string("l").append(std::to_string(N + 1));
    std::filesystem::create_symlink("../" + D + "/" + Next, Dir / (D + "/l" + std::to_string(N)));
  }
  const Result Chain = RunTarquelIn(Dir, {});
  EXPECT_EQ(Chain.Status, 0) << Chain.Err;
  EXPECT_EQ(ReadFile(Dir / (D + "/target")), Schedule({Slot(450, 12)}));
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / (D + "/l25")));

  // Links met first in a name, each a 3,800-byte text whose first component
  // is the next link: what is left of every text waits while the next one
  // is followed, as the kernel lets it, and together they pass 16 KiB.
  TempDir Nested;
  const std::string Pad = [] {
    std::string Dots;
    while (Dots.size() < 3800) Dots += "./";
    return Dots;
  }();
  std::filesystem::create_directory(Nested / "dir");
  WriteFile(Nested / "dir/target", OldSchedule());
  WriteFile(Nested / "qarl.cfg", "7:30 12\r\n");
  std::filesystem::create_symlink("dir", Nested / "n6");
  for (int N = 5; N >= 2; --N) {
    const std::string Next = std::string("n").append(std::to_string(N + 1));
    std::filesystem::create_symlink(Next + "/" + Pad, Nested / std::string("n").append(std::to_string(N)));
  }
  std::filesystem::create_symlink("n2/" + Pad + "target", Nested / "qarl.scd");
  ASSERT_EQ(ReadFile(Nested / "qarl.scd"), OldSchedule());  // the kernel follows it
  const Result Stacked = RunTarquelIn(Nested, {});
  EXPECT_EQ(Stacked.Status, 0) << Stacked.Err;
  EXPECT_EQ(ReadFile(Nested / "dir/target"), Schedule({Slot(450, 12)}));

  // An absolute link to a file whose whole path is 4,082 bytes: the
  // temporary name beside it would not fit in a path.
  TempDir Deep;
  std::string Path = Deep.Path();
  while (Path.size() + 201 + std::string("/target").size() <= 4082) {
    Path += "/" + std::string(200, 'p');
    std::filesystem::create_directory(Path);
  }
  Path.push_back('/');
  Path.append(4082 - Path.size() - std::string("/target").size(), 'q');
  std::filesystem::create_directory(Path);
  Path += "/target";
  ASSERT_EQ(Path.size(), 4082U);
  WriteFile(Path, OldSchedule());
  WriteFile(Deep / "qarl.cfg", "7:30 12\r\n");
  std::filesystem::create_symlink(Path, Deep / "qarl.scd");
  const Result Long = RunTarquelIn(Deep, {});
  EXPECT_EQ(Long.Status, 0) << Long.Err;
  EXPECT_EQ(ReadFile(Path), Schedule({Slot(450, 12)}));
}

TEST(HostileDirectoryTest, ASmallStackOrAFileSizeLimitNeverLosesTheSchedule) {
  TempDir Dir;
  // Enough lines that the reader fills its whole block more than once.
  std::string Events;
  while (Events.size() < (1U << 20U)) Events += "; a comment line of some length\r\n";
  WriteFile(Dir / "qarl.cfg", Events + "7:30 12\r\n");
  const Result Small = RunTarquelIn(Dir, {}, {.StackLimit = 128 * 1024});
  EXPECT_EQ(Small.Status, 0) << Small.Err;
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), Schedule({Slot(450, 12)}));

  // `ulimit -f 0` leaves SIGXFSZ to its default: the write fails and the
  // signal ends the run once the temporary file is gone.
  WriteFile(Dir / "qarl.scd", OldSchedule());
  const Result Limited = RunTarquelIn(Dir, {}, {.NoFileSizeSignal = true});
  EXPECT_TRUE(Limited.Status == KilledBy + SIGXFSZ || Limited.Status == EFBIG) << Limited.Status;
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), OldSchedule());
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"qarl.cfg", "qarl.scd"}));
}

TEST(HostileDirectoryTest, ALinkIntoAnotherMountNamespaceNeverReplacesTheFileAtThatPathHere) {
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to make a mount namespace";
  // A process in a mount namespace of its own puts a tmpfs over mnt. Through
  // /proc/PID/root the kernel leads into that namespace, to the tmpfs's
  // target; the link's text is "/", so read as a path it leads to the
  // target under mnt here, which is another file.
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", "7:30 12\r\n");
  std::filesystem::create_directory(Dir / "mnt");
  WriteFile(Dir / "mnt/target", OldSchedule());
  const std::string Script =
      "mkfifo ready || exit 77; "
      "(unshare -m --propagation private sh -c "
      "'mount -t tmpfs tmpfs mnt && printf inner >mnt/target && echo $$ >ready && exec sleep 60' || [ ! -p ready ] || "
      "echo 0 >ready) 2>/dev/null & "
      "read Inner <ready; rm ready; [ \"$Inner\" != 0 ] || exit 77; "
      "ln -s \"/proc/$Inner/root$PWD/mnt/target\" qarl.scd && [ \"$(cat qarl.scd)\" = inner ] || { kill \"$Inner\"; "
      "exit 77; }; "
      "\"$@\"; Status=$?; kill \"$Inner\"; exit $Status";
  const Result R = RunTarquelIn(Dir, {}, {.Wrapper = {"sh", "-c", Script, "sh"}});
  if (R.Status == 77) GTEST_SKIP() << "cannot make a mount namespace here";
  EXPECT_EQ(ReadFile(Dir / "mnt/target"), OldSchedule());
  EXPECT_NE(R.Status, 0);
  EXPECT_TRUE(R.Err.starts_with("Runtime error ")) << R.Err;
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "qarl.scd"));
}

TEST(ShowNamesTest, ALoneByteFrom80To9FInANameOrArgumentIsShownEscaped) {
  TempDir Dir;
  const Options Show{.Program = TARQUEL_SHOW_BINARY};
  WriteFile(Dir /
                "\x9B"
                "2J\xC3\x9B.scd",
            "short");
  EXPECT_EQ(RunTarquelIn(Dir,
                         {"\x9B"
                          "2J\xC3\x9B.scd"},
                         Show)
                .Err,
            "tarquel-show: '\\x9B2J\xC3\x9B.scd' is 5 bytes long; a schedule file is exactly 40\n");
  EXPECT_EQ(RunTarquelIn(Dir, {"-x\x9F"}, Show).Err,
            "tarquel-show: unknown option '-x\\x9F' (try 'tarquel-show --help')\n");
}

}  // namespace

#endif  // !defined(_WIN32)
