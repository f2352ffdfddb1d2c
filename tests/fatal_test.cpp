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
  EXPECT_EQ(Captured([](NativeHandle Fd) { ShowFatalError(Fd, "Unknow option '-X'"); }),
            "Error: Unknow option '-X'\n" + UsageBlock);
  // The error line holds "Error: " and the whole 255-byte message.
  const std::string Message(255, 'm');
  EXPECT_EQ(Captured([&](NativeHandle Fd) { ShowFatalError(Fd, std::string_view(Message)); }),
            "Error: " + Message + "\n" + UsageBlock);
}

#endif  // !defined(_WIN32)

TEST(FatalTest, FatalErrorOnlySignalsTheStop) {
  EXPECT_EQ(FatalMessageOf([] { FatalError("boom"); }), "boom");
}

#if !defined(_WIN32)
// Linux only, as above; /dev/full has no Windows counterpart.
TEST(FatalTest, WritesTheRuntimeErrorLineWithTheNumberAndTheSystemsReason) {
  struct Case {
    RuntimeStop Stop;
    std::string Line;
  };
  const Case Cases[] = {
      {{2, "reading event file", "qarl.cfg"},
       "Runtime error 002 at reading event file 'qarl.cfg' (No such file or directory).\n"},
      {{28, "writing schedule file", "qarl.scd"},
       "Runtime error 028 at writing schedule file 'qarl.scd' (No space left on device).\n"},
      {{101, "writing to console", {}}, "Runtime error 101 at writing to console (short write).\n"},
      // Control bytes in a name are made visible: the report stays one line.
      {{2, "reading event file", "a\nb\tc\x1B.cfg"},
       "Runtime error 002 at reading event file 'a\\nb\\tc\\x1B.cfg' (No such file or directory).\n"},
      // A number past three digits is written whole, never cut.
      {{1234, "writing to console", {}}, "Runtime error 1234 at writing to console (Unknown error 1234).\n"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(Captured([&](NativeHandle Fd) { ShowRuntimeError(Fd, C.Stop); }), C.Line);
  }
  // The longest place still gives one whole line.
  const std::string Name(255, 'n');
  EXPECT_EQ(Captured([&](NativeHandle Fd) {
              ShowRuntimeError(Fd, {36, "renaming temporary file to schedule file", std::string_view(Name)});
            }),
            "Runtime error 036 at renaming temporary file to schedule file '" + Name + "' (File name too long).\n");
}

TEST(FatalTest, AConsoleThatFailsStopsTheRun) {
  SystemFile Full(::open("/dev/full", O_WRONLY));
  ASSERT_TRUE(Full.IsOpen());
  const RuntimeStop Stop = RuntimeStopOf([&] { WriteConsoleLine(Full.Get(), "x"); });
  EXPECT_EQ(Stop.ErrorNumber, ENOSPC);
  EXPECT_EQ(Stop.Operation, "writing to console");
  const RuntimeStop Closed = RuntimeStopOf([] { WriteConsoleLine(-1, "x"); });
  EXPECT_EQ(Closed.ErrorNumber, EBADF);
}

#endif  // !defined(_WIN32)

}  // namespace
