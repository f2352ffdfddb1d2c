// SPDX-License-Identifier: MIT
// Files beyond the 32-bit sizes, inode numbers and times: each program
// opens, reads and replaces them as it does any other. On a 64-bit target this holds by
// itself; on i386 and armhf only because the programs are built with the C
// library's 64-bit file interfaces.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// 2.5 GiB: above 2^31 - 1, the largest size a 32-bit offset holds. The file
// is sparse, so that it takes no room.
constexpr std::uint64_t LargeSize = std::uint64_t{5} << 29;

/// Makes Path hold Bytes followed by a hole up to Size bytes. Returns false,
/// with the reason in Why, when the file system cannot hold the file as a
/// sparse one.
bool MakeSparseFile(const std::string& Path, const std::string& Bytes, std::uint64_t Size, std::string& Why) {
  WriteFile(Path, Bytes);
  const int Fd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
  if (Fd < 0) {
    Why = "cannot open " + Path + ": " + std::strerror(errno);
    return false;
  }
  struct stat Status {};
  const bool Grown = ::ftruncate(Fd, static_cast<off_t>(Size)) == 0 && ::fstat(Fd, &Status) == 0;
  Why = Grown ? "" : std::string("cannot make a ") + std::to_string(Size) + "-byte file: " + std::strerror(errno);
  ::close(Fd);
  if (Grown && static_cast<std::uint64_t>(Status.st_blocks) * 512 > std::uint64_t{1} << 20) {
    Why = "the file system holds no sparse file (it took " + std::to_string(Status.st_blocks) + " blocks)";
  }
  if (!Why.empty()) std::filesystem::remove(Path);
  return Why.empty();
}

/// The ten events of TenEvents(), as the compiler writes them.
std::string TenEventsSchedule() {
  std::vector<std::string> Slots;
  for (std::uint8_t I = 0; I < 10; ++I) Slots.push_back(Slot(I, I));
  return Schedule(Slots);
}

TEST(LargeFileTest, AnEventFileOf2Point5GiBIsCompiledAndChecked) {
  TempDir Dir;
  std::string Why;
  // The reader stops at the Ctrl-Z; the checker reads on to the end and
  // counts what follows.
  const std::string Head = TenEvents() + "\x1A";
  if (!MakeSparseFile(Dir / "qarl.cfg", Head, LargeSize, Why)) GTEST_SKIP() << Why;

  const Result Compiled = RunTarquelIn(Dir, {});
  EXPECT_EQ(Compiled.Status, 0) << Compiled.Err;
  EXPECT_EQ(Compiled.Out, Complete);
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), TenEventsSchedule());

  const Result Checked = RunTarquelIn(Dir, {"qarl.cfg"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(Checked.Status, 0) << Checked.Err;
  EXPECT_EQ(Checked.Out, "qarl.cfg:11:1: warning: a Ctrl-Z ends the file here; the " +
                             std::to_string(LargeSize - Head.size()) + " bytes after it are not read\n" +
                             "qarl.cfg: 10 events, 0 errors, 1 warning\n");
}

TEST(LargeFileTest, AScheduleOf2Point5GiBIsToldByItsSize) {
  TempDir Dir;
  std::string Why;
  if (!MakeSparseFile(Dir / "big.scd", "", LargeSize, Why)) GTEST_SKIP() << Why;
  const Result Shown = RunTarquelIn(Dir, {"big.scd"}, {.Program = TARQUEL_SHOW_BINARY});
  EXPECT_EQ(Shown.Status, 1);
  EXPECT_EQ(Shown.Out, "");
  EXPECT_EQ(Shown.Err,
            "tarquel-show: 'big.scd' is " + std::to_string(LargeSize) + " bytes long; a schedule file is exactly 40\n");
}

TEST(LargeFileTest, FilesDatedAfter2038AreReadAndReplaced) {
  // 2100-01-01, past the last second of a signed 32-bit time.
  const struct timespec Late[2] = {{4102444800, 0}, {4102444800, 0}};
  TempDir Dir;
  WriteFile(Dir / "qarl.cfg", TenEvents());
  WriteFile(Dir / "qarl.scd", OldSchedule());
  WriteFile(Dir / "old.scd", TenEventsSchedule());
  for (const char* Name : {"qarl.cfg", "qarl.scd", "old.scd"}) {
    ASSERT_EQ(::utimensat(AT_FDCWD, (Dir / Name).c_str(), Late, 0), 0) << Name << ": " << std::strerror(errno);
  }

  const Result Compiled = RunTarquelIn(Dir, {});
  EXPECT_EQ(Compiled.Status, 0) << Compiled.Err;
  EXPECT_EQ(Compiled.Out, Complete);
  EXPECT_EQ(ReadFile(Dir / "qarl.scd"), TenEventsSchedule());
  const Result Checked = RunTarquelIn(Dir, {"qarl.cfg"}, {.Program = TARQUEL_CHECK_BINARY});
  EXPECT_EQ(Checked.Status, 0) << Checked.Err;
  EXPECT_EQ(Checked.Out, "qarl.cfg: 10 events, 0 errors, 0 warnings\n");
  const Result Shown = RunTarquelIn(Dir, {"old.scd"}, {.Program = TARQUEL_SHOW_BINARY});
  EXPECT_EQ(Shown.Status, 0) << Shown.Err;
}

/// A file system mounted on a folder while the guard lives.
class Mount {
 public:
  Mount(const std::string& Source, const std::string& Target, const char* Type, const std::string& Data) : At(Target) {
    std::filesystem::create_directories(Target);
    Mounted = ::mount(Source.c_str(), Target.c_str(), Type, 0, Data.c_str()) == 0;
    if (!Mounted) Why = std::string("cannot mount ") + Type + " on " + Target + ": " + std::strerror(errno);
  }
  ~Mount() {
    if (Mounted) {
      EXPECT_EQ(::umount2(At.c_str(), MNT_DETACH), 0) << At << ": " << std::strerror(errno);
    }
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  [[nodiscard]] bool Ok() const { return Mounted; }
  [[nodiscard]] const std::string& Failure() const { return Why; }

 private:
  std::string At;
  bool Mounted = false;
  std::string Why;
};

TEST(LargeFileTest, FilesWithInodeNumbersAbove32BitsAreReadAndReplaced) {
  // An overlay whose layers lie on two file systems, with xino=on, gives a
  // file of its lower layer an inode number with the layer in its top bits.
  if (!RunningAsRoot()) GTEST_SKIP() << "needs root, to mount an overlay";
  TempDir Dir;
  const Mount Lower("tarquel-lower", Dir / "lower", "tmpfs", "mode=0755");
  if (!Lower.Ok()) GTEST_SKIP() << Lower.Failure();
  const Mount Upper("tarquel-upper", Dir / "upper", "tmpfs", "mode=0755");
  if (!Upper.Ok()) GTEST_SKIP() << Upper.Failure();
  WriteFile(Dir / "lower/qarl.cfg", TenEvents());
  WriteFile(Dir / "lower/qarl.scd", OldSchedule());
  WriteFile(Dir / "lower/old.scd", TenEventsSchedule());
  std::filesystem::create_directories(Dir / "upper/data");
  std::filesystem::create_directories(Dir / "upper/work");
  const Mount Overlay(
      "tarquel-overlay", Dir / "merged", "overlay",
      "lowerdir=" + Dir / "lower" + ",upperdir=" + Dir / "upper/data" + ",workdir=" + Dir / "upper/work" + ",xino=on");
  if (!Overlay.Ok()) GTEST_SKIP() << Overlay.Failure();
  struct stat Status {};
  ASSERT_EQ(::stat((Dir / "merged/qarl.cfg").c_str(), &Status), 0) << std::strerror(errno);
  if (Status.st_ino <= UINT32_MAX) GTEST_SKIP() << "the overlay gave inode number " << Status.st_ino;

  const Result Compiled = RunTarquelIn(Dir, {}, {.Within = "merged"});
  EXPECT_EQ(Compiled.Status, 0) << Compiled.Err;
  EXPECT_EQ(Compiled.Out, Complete);
  EXPECT_EQ(ReadFile(Dir / "merged/qarl.scd"), TenEventsSchedule());

  const Result Checked = RunTarquelIn(Dir, {"qarl.cfg"}, {.Program = TARQUEL_CHECK_BINARY, .Within = "merged"});
  EXPECT_EQ(Checked.Status, 0) << Checked.Err;
  EXPECT_EQ(Checked.Out, "qarl.cfg: 10 events, 0 errors, 0 warnings\n");

  // The viewer on a schedule still in the lower layer, and on a copy of it
  // in an ordinary folder.
  std::filesystem::create_directories(Dir / "plain");
  WriteFile(Dir / "plain/old.scd", TenEventsSchedule());
  const Result Plain = RunTarquelIn(Dir, {"old.scd"}, {.Program = TARQUEL_SHOW_BINARY, .Within = "plain"});
  const Result Shown = RunTarquelIn(Dir, {"old.scd"}, {.Program = TARQUEL_SHOW_BINARY, .Within = "merged"});
  EXPECT_EQ(Plain.Status, 0) << Plain.Err;
  EXPECT_EQ(Shown.Status, 0) << Shown.Err;
  EXPECT_EQ(Shown.Out, Plain.Out);
  EXPECT_EQ(Shown.Err, Plain.Err);
}

}  // namespace
