// SPDX-License-Identifier: MIT
#include "schedule/event_table.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/test_support.h"

namespace {

// An empty slot encodes as FF FF 00 FF: minutes 0xFFFF, level 0 and state 0xFF, one after the
// other.
TEST(EventTableTest, EncodesSlotsLittleEndianInOrder) {
  EventTable Table;
  ClearEventTable(Table);
  EXPECT_EQ(Bytes(EncodeEventTable(Table)), [] {
    std::string Empty;
    // The length 4 is needed because the literal holds a zero byte; without it the string would
    // end after the two FF bytes.
    for (int I = 0; I < 10; ++I) Empty += std::string("\xFF\xFF\x00\xFF", 4);
    return Empty;
  }());

  Table[0] = {450, 12, 0};
  Table[9] = {1439, 255, 0};
  const ScheduleBytes Encoded = EncodeEventTable(Table);
  // 450 minutes is 0x01C2, so the low byte C2 comes first, then 01, level 12 as 0C and state 00.
  // The next four bytes show that slot 1 stayed empty.
  EXPECT_EQ(Bytes(Encoded).substr(0, 8), std::string("\xC2\x01\x0C\x00\xFF\xFF\x00\xFF", 8));
  // Slot 9 starts at byte 9 * 4 = 36, and 1439 is 0x059F. Taking everything from there to the end
  // also proves that nothing follows the tenth slot.
  EXPECT_EQ(Bytes(Encoded).substr(36), std::string("\x9F\x05\xFF\x00", 4));
  for (std::size_t Slot = 0; Slot < MaxEvents; ++Slot) {
    EXPECT_EQ(DecodeEventSlot(&Encoded[Slot * SlotSize]), Table[Slot]);
  }
}

TEST(EventTableTest, ClearingEmptiesEveryFieldOfADirtyTable) {
  EventTable Table;
  // Each field starts with a value that differs from its cleared one, so a clear that skipped a
  // field would fail here.
  Table.fill({7, 7, 0});
  ClearEventTable(Table);
  for (const EventSlot& Slot : Table) EXPECT_EQ(Slot, (EventSlot{0xFFFF, 0, 0xFF}));
}

ScheduleBytes NewBytes() {
  EventTable Table;
  ClearEventTable(Table);
  Table[0] = {450, 12, 0};
  return EncodeEventTable(Table);
}

#if !defined(_WIN32)
// Linux only: permission bits, the umask, symbolic links and FIFOs. The Windows
// build's refusals are in windows_test.cpp.

TEST(ReplaceScheduleFileTest, CreatesANewFileWithTheUmaskApplied) {
  // 0666 less the umask: with none, every bit the umask can take away.
  const std::pair<mode_t, mode_t> Cases[] = {{0, 0666}, {002, 0664}, {022, 0644}, {027, 0640}, {077, 0600}};
  // Each mode is 0666 with the umask bits removed: 027 takes write from the group and everything
  // from others, which leaves 0640.
  for (const auto& [Umask, Mode] : Cases) {
    SCOPED_TRACE(Umask);
    TempDir Dir;
    // The umask belongs to the whole process, so it is put back before the checks, where a failed
    // ASSERT would leave the test early.
    const mode_t Old = ::umask(Umask);
    ReplaceScheduleFile(Dir / "new.scd", NewBytes());
    ::umask(Old);
    EXPECT_EQ(ReadFile(Dir / "new.scd"), Bytes(NewBytes()));
    struct stat Status {};
    ASSERT_EQ(::stat((Dir / "new.scd").c_str(), &Status), 0);
    EXPECT_EQ(Status.st_mode & 0777, Mode);
    // A leftover temporary file would show up as a second name.
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"new.scd"});
  }
}

TEST(ReplaceScheduleFileTest, ALongerScheduleBecomesExactly40BytesAndKeepsItsPermissions) {
  TempDir Dir;
  // The old file is longer than 40 bytes, so writing over its start without cutting it would leave
  // a tail of z.
  WriteFile(Dir / "old.scd", std::string(1000, 'z'));
  ASSERT_EQ(::chmod((Dir / "old.scd").c_str(), 0604), 0);
  // Under this umask a newly made file could not keep the read bit for others, so finding 0604
  // afterwards shows that the mode was carried over from the old file.
  const mode_t Old = ::umask(077);
  ReplaceScheduleFile(Dir / "old.scd", NewBytes());
  ::umask(Old);
  EXPECT_EQ(ReadFile(Dir / "old.scd"), Bytes(NewBytes()));
  struct stat Status {};
  ASSERT_EQ(::stat((Dir / "old.scd").c_str(), &Status), 0);
  EXPECT_EQ(Status.st_mode & 0777, 0604U);
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"old.scd"});
}

TEST(ReplaceScheduleFileTest, FollowsSymbolicLinksAndKeepsThem) {
  TempDir Dir;
  std::filesystem::create_directory(Dir / "real");
  WriteFile(Dir / "real/target.scd", OldSchedule());
  std::filesystem::create_symlink("real/target.scd", Dir / "hop.scd");
  std::filesystem::create_symlink(Dir / "hop.scd", Dir / "link.scd");  // absolute, then relative
  // The target does not exist yet, so the replacement has to create it in real and leave the link
  // itself in place.
  std::filesystem::create_symlink("real/missing.scd", Dir / "dangling.scd");

  ReplaceScheduleFile(Dir / "link.scd", NewBytes());
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "link.scd"));
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "hop.scd"));
  EXPECT_EQ(ReadFile(Dir / "real/target.scd"), Bytes(NewBytes()));

  ReplaceScheduleFile(Dir / "dangling.scd", NewBytes());
  EXPECT_TRUE(std::filesystem::is_symlink(Dir / "dangling.scd"));
  EXPECT_EQ(ReadFile(Dir / "real/missing.scd"), Bytes(NewBytes()));
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"dangling.scd", "hop.scd", "link.scd", "real"}));
}

TEST(ReplaceScheduleFileTest, NeverReplacesWhatIsNotARegularFile) {
  TempDir Dir;
  std::filesystem::create_directory(Dir / "dir.scd");
  // Opening a FIFO for writing normally blocks until a reader appears, so the refusal has to come
  // without such an open or the test would hang.
  ASSERT_EQ(::mkfifo((Dir / "fifo.scd").c_str(), 0600), 0);
  std::filesystem::create_symlink("dir.scd", Dir / "linked.scd");
  std::filesystem::create_symlink("loop.scd", Dir / "loop.scd");
  struct Case {
    std::string Name;
    int ErrorNumber;
    std::string_view Operation;
  };
  const Case Cases[] = {
      {"dir.scd", EISDIR, "replacing schedule file"},      {"linked.scd", EISDIR, "replacing schedule file"},
      {"fifo.scd", EINVAL, "replacing schedule file"},     {"loop.scd", ELOOP, "checking schedule file"},
      {"missing/x.scd", ENOENT, "checking schedule file"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const RuntimeStop Stop = RuntimeStopOf([&] { ReplaceScheduleFile(Dir / C.Name, NewBytes()); });
    EXPECT_EQ(Stop.ErrorNumber, C.ErrorNumber);
    std::string Number = std::to_string(C.ErrorNumber);
    // The message pads the number to three digits, so ENOENT, 2, reads 002. The subtraction is
    // unsigned and needs a number of at most three digits.
    Number.insert(0, 3 - Number.size(), '0');
    EXPECT_TRUE(Stop.Line.starts_with("Runtime error " + Number + " at " + std::string(C.Operation) + " '" +
                                      Dir / C.Name + "' ("))
        << Stop.Line;
  }
  // The directory must not only survive but stay empty, with no temporary file left inside it.
  EXPECT_TRUE(std::filesystem::is_empty(Dir / "dir.scd"));
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"dir.scd", "fifo.scd", "linked.scd", "loop.scd"}));
}

#endif  // !defined(_WIN32)

TEST(ReplaceScheduleFileTest, ATemporaryFileLeftByAKilledRunIsSteppedAroundAndKept) {
  TempDir Dir;
  WriteFile(Dir / "s.scd", OldSchedule());
  // The first name tried is the one the killed run left.
  constexpr TemporaryBits Left = {1, 2, 3, 4, 5, 6, 7, 8};
  constexpr TemporaryBits Next = {8, 7, 6, 5, 4, 3, 2, 1};
  const std::string Stale = TemporaryNameFor(Left);
  WriteFile(Dir / Stale, "stale");
  // Bits is not passed to the call; it supplies the name bits while it is in scope, so it must be
  // set up before the replacement. Two uses mean that the first name was found taken and the
  // second one worked.
  const ScriptedTemporaryBits Bits({Left, Next});
  ReplaceScheduleFile(Dir / "s.scd", NewBytes());
  EXPECT_EQ(Bits.Used(), 2U);
  EXPECT_EQ(ReadFile(Dir / "s.scd"), Bytes(NewBytes()));
  EXPECT_EQ(ReadFile(Dir / Stale), "stale");
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{Stale, "s.scd"}));
}

TEST(ReplaceScheduleFileTest, WorksForAScheduleNameOf255Bytes) {
  TempDir Dir;
  // 251 + 4 gives 255 bytes, the usual limit for one file name, so a temporary name built by
  // adding to the schedule's own name would be too long.
  const std::string Name = std::string(251, 'n') + ".scd";
  WorkingDirectory Here(Dir.Path());
  ReplaceScheduleFile(Name, NewBytes());
  EXPECT_EQ(ReadFile(Dir / Name), Bytes(NewBytes()));
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{Name});
}

}  // namespace
