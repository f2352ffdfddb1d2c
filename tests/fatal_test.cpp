// SPDX-License-Identifier: MIT
#include "app/fatal.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#endif

#include <string>

#include "system/file.h"
#include "tests/test_support.h"

namespace {

const std::string UsageBlock =
    "\n"
    "Usage: kivo [ -eEvent_fname_prefix ]\n"
    "\n"
    "      -e ,Specifies which event file to use. filename suffix is always '.cfg'\n"
    "          Default to -cQarl\n"
    "\n";

#if !defined(_WIN32)
// Linux only: LF line ends and the C library's texts; windows_test.cpp has
// the Windows lines.
TEST(FatalTest, WritesTheBannerAndTheErrorBlockExactly) {
  EXPECT_EQ(Captured([](NativeHandle Fd) { ShowBanner(Fd); }),
            "\nTarquel v1.10 - External Event Compiler for Kivo\n\n");
  const Stopped Stop = StopOf([] { FatalError("Unknow option '-X'"); });
  EXPECT_EQ(Stop.Status, 255);
  EXPECT_EQ(Stop.Console, "Error: Unknow option '-X'\n" + UsageBlock);
  EXPECT_EQ(Stop.Errors, "");
  // The error line holds "Error: " and the whole 255-byte message.
  const std::string Message(255, 'm');
  EXPECT_EQ(StopOf([&] { FatalError(std::string_view(Message)); }).Console, "Error: " + Message + "\n" + UsageBlock);
}

TEST(FatalTest, FatalErrorEndsTheRunThere) {
  const Stopped Stop = StopOf([] {
    FatalError("boom");
    FatalError("never");
  });
  EXPECT_EQ(Stop.Status, 255);
  EXPECT_EQ(Stop.Console, "Error: boom\n" + UsageBlock);
  EXPECT_EQ(FatalMessageOf([] { FatalError("boom"); }), "boom");
}

// Linux only, as above; /dev/full has no Windows counterpart.
TEST(FatalTest, WritesTheRuntimeErrorLineWithTheNumberAndTheSystemsReason) {
  struct Case {
    int ErrorNumber;
    std::string_view Operation;
    std::string Name;
    std::string Line;
  };
  const Case Cases[] = {
      {2, "reading event file", "qarl.cfg",
       "Runtime error 002 at reading event file 'qarl.cfg' (No such file or directory).\n"},
      {28, "writing schedule file", "qarl.scd",
       "Runtime error 028 at writing schedule file 'qarl.scd' (No space left on device).\n"},
      {101, "writing to console", "", "Runtime error 101 at writing to console (short write).\n"},
      // Control bytes in a name are made visible: the report stays one line.
      {2, "reading event file", "a\nb\tc\x1B.cfg",
       "Runtime error 002 at reading event file 'a\\nb\\tc\\x1B.cfg' (No such file or directory).\n"},
      // So are the C1 controls of UTF-8; letters stay as they are.
      {2, "reading event file",
       "\xC2\x9B"
       "2J\xC3\xA4.cfg",
       "Runtime error 002 at reading event file '\\xC2\\x9B2J\xC3\xA4.cfg' (No such file or directory).\n"},
      // A number past three digits is written whole, never cut.
      {1234, "writing to console", "", "Runtime error 1234 at writing to console (Unknown error 1234).\n"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    const Stopped Stop = StopOf([&] { RuntimeError(C.ErrorNumber, C.Operation, std::string_view(C.Name)); });
    EXPECT_EQ(Stop.Status, C.ErrorNumber % 256);
    EXPECT_EQ(Stop.Errors, C.Line);
    EXPECT_EQ(Stop.Console, "");
  }
  // The longest place still gives one whole line.
  const std::string Name(255, 'n');
  EXPECT_EQ(
      StopOf([&] { RuntimeError(36, "renaming temporary file to schedule file", std::string_view(Name)); }).Errors,
      "Runtime error 036 at renaming temporary file to schedule file '" + Name + "' (File name too long).\n");
}

TEST(FatalTest, AConsoleThatFailsStopsTheRun) {
  SystemFile Full(::open("/dev/full", O_WRONLY));
  ASSERT_TRUE(Full.IsOpen());
  const RuntimeStop Stop = RuntimeStopOf([&] { WriteConsoleLine(Full.Get(), "x"); });
  EXPECT_EQ(Stop.ErrorNumber, ENOSPC);
  EXPECT_EQ(Stop.Line, "Runtime error 028 at writing to console (No space left on device).\n");
  const RuntimeStop Closed = RuntimeStopOf([] { WriteConsoleLine(-1, "x"); });
  EXPECT_EQ(Closed.ErrorNumber, EBADF);
}

#endif  // !defined(_WIN32)

}  // namespace
