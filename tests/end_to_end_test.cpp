// Runs the built program in a fresh directory and compares the whole
// console output, the exit status and the schedule bytes.

#include <gtest/gtest.h>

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
      {{"-x"}, Events, Banner + ErrorBlock("Unknow option '-X'")},
      {{"-"}, Events, Banner + ErrorBlock("Unknow option '-'")},
      {{"-efoo", "bar"}, Events, Banner + ErrorBlock("Command line parameters should be prefixed by '-'")},
      {{"/e"}, Events, Banner + ErrorBlock("Command line parameters should be prefixed by '-'")},
      {{}, "", Banner + ErrorBlock("Trouble opening event file 'qarl.cfg'")},
      {{"-E"}, Events, Banner + ErrorBlock("Trouble opening event file '.cfg'")},
      {{"-e\xE9vt"}, Events, Banner + ErrorBlock("Trouble opening event file '\xE9VT.cfg'")},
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
