// SPDX-License-Identifier: MIT
#include "schedule/fatal.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <fcntl.h>
#endif

#include <cerrno>
#include <string>

#include "system/file.h"
#include "tests/test_support.h"

namespace {

// The usage text after the error line, with the console's own line ends.
const std::string UsageBlock =
    Nl + KeptText("Usage1") + Nl + Nl + KeptText("Usage2") + Nl + KeptText("Usage3") + Nl + Nl;

TEST(FatalTest, WritesTheBannerAndTheErrorBlockExactly) {
  EXPECT_EQ(Captured([] { ShowBanner(); }), Nl + KeptText("Banner") + Nl + Nl);
  const Stopped Stop = StopOf([] { FatalError("Unknow option '-X'"); });
  EXPECT_EQ(Stop.Status, 255);
  EXPECT_EQ(Stop.Console, KeptText("ErrorPrefix") + KeptText("UnknownOption") + "-X'" + Nl + UsageBlock);
  EXPECT_EQ(Stop.Errors, "");
  // The error line holds "Error: " and the whole 255-byte message.
  const std::string Message(255, 'm');
  EXPECT_EQ(StopOf([&] { FatalError(std::string_view(Message)); }).Console, "Error: " + Message + Nl + UsageBlock);
}

TEST(FatalTest, FatalErrorEndsTheRunThere) {
  const Stopped Stop = StopOf([] {
    FatalError("boom");
    FatalError("never");
  });
  EXPECT_EQ(Stop.Status, 255);
  EXPECT_EQ(Stop.Console, "Error: boom" + Nl + UsageBlock);
  EXPECT_EQ(FatalMessageOf([] { FatalError("boom"); }), "boom");
}

TEST(FatalTest, WritesTheRuntimeErrorLineWithTheNumberAndTheSystemsReason) {
  struct Case {
    int ErrorNumber;
    std::string_view Operation;
    std::string Name;
    std::string Line;  // without its line end
  };
  const Case Cases[] = {
    {101, "writing to console", "", "Runtime error 101 at writing to console (short write)."},
#if defined(_WIN32)
    // The Windows code, whole, with the system's message.
    {5, "reading event file", "qarl.cfg", "Runtime error 005 at reading event file 'qarl.cfg' (Access denied)."},
    {112, "writing schedule file", "qarl.scd", "Runtime error 112 at writing schedule file 'qarl.scd' (Disk full)."},
    {1175, "renaming temporary file to schedule file", "qarl.scd",
     "Runtime error 1175 at renaming temporary file to schedule file 'qarl.scd' (Unable to remove the file to be "
     "replaced)."},
#else
    {2, "reading event file", "qarl.cfg",
     "Runtime error 002 at reading event file 'qarl.cfg' (No such file or directory)."},
    {28, "writing schedule file", "qarl.scd",
     "Runtime error 028 at writing schedule file 'qarl.scd' (No space left on device)."},
    // A number past three digits is written whole, never cut.
    {1234, "writing to console", "", "Runtime error 1234 at writing to console (Unknown error 1234)."},
    // The longest place still gives one whole line.
    // (Its number is the architecture's: 36 on most, 78 on MIPS.)
    {ENAMETOOLONG, "renaming temporary file to schedule file", std::string(255, 'n'),
     "Runtime error 0" + std::to_string(ENAMETOOLONG) + " at renaming temporary file to schedule file '" +
         std::string(255, 'n') + "' (File name too long)."},
#endif
    // Control bytes in a name are made visible: the report stays one line.
    {101, "reading event file", "a\nb\tc\x1B.cfg",
     "Runtime error 101 at reading event file 'a\\nb\\tc\\x1B.cfg' (short write)."},
    // So are the C1 controls of UTF-8; letters stay as they are.
    {101, "reading event file",
     "\xC2\x9B"
     "2J\xC3\xA4.cfg",
     "Runtime error 101 at reading event file '\\xC2\\x9B2J\xC3\xA4.cfg' (short write)."},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    const Stopped Stop = StopOf([&] { RuntimeError(C.ErrorNumber, C.Operation, std::string_view(C.Name)); });
#if defined(_WIN32)
    EXPECT_EQ(Stop.Status, C.ErrorNumber);
#else
    EXPECT_EQ(Stop.Status, C.ErrorNumber % 256);
#endif
    EXPECT_EQ(Stop.Errors, C.Line + Nl);
    EXPECT_EQ(Stop.Console, "");
  }
}

#if !defined(_WIN32)
// Linux only: /dev/full has no Windows counterpart.
TEST(FatalTest, AConsoleThatFailsStopsTheRun) {
  SystemFile Full(::open("/dev/full", O_WRONLY));
  ASSERT_TRUE(Full.IsOpen());
  const RuntimeStop Stop = RuntimeStopOf([] { WriteConsoleLine("x"); }, Full.Get());
  EXPECT_EQ(Stop.ErrorNumber, ENOSPC);
  EXPECT_EQ(Stop.Line, "Runtime error 028 at writing to console (No space left on device).\n");
  // A descriptor far above any the test has open.
  const RuntimeStop Closed = RuntimeStopOf([] { WriteConsoleLine("x"); }, 900);
  EXPECT_EQ(Closed.ErrorNumber, EBADF);
}

#endif  // !defined(_WIN32)

}  // namespace
