#include "app/fatal.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>

#include "schedule/file_descriptor.h"
#include "tests/test_support.h"

namespace {

/// Runs Write with a console that is a real file and returns what it holds.
template <typename F>
std::string Captured(F Write) {
  TempDir Dir;
  FileDescriptor Console(::open((Dir / "console").c_str(), O_WRONLY | O_CREAT, 0600));
  Write(Console.Get());
  return ReadFile(Dir / "console");
}

const std::string UsageBlock =
    "\n"
    "Usage: kivo [ -eEvent_fname_prefix ]\n"
    "\n"
    "      -e ,Specifies which event file to use. filename suffix is always '.cfg'\n"
    "          Default to -cQarl\n"
    "\n";

TEST(FatalTest, WritesTheBannerAndTheErrorBlockExactly) {
  EXPECT_EQ(Captured([](int Fd) { ShowBanner(Fd); }), "\nTarquel v1.10 - External Event Compiler for Kivo\n\n");
  EXPECT_EQ(Captured([](int Fd) { ShowFatalError(Fd, "Unknow option '-X'"); }),
            "Error: Unknow option '-X'\n" + UsageBlock);
  // The error line holds "Error: " and the whole 255-byte message.
  const std::string Message(255, 'm');
  EXPECT_EQ(Captured([&](int Fd) { ShowFatalError(Fd, std::string_view(Message)); }),
            "Error: " + Message + "\n" + UsageBlock);
}

TEST(FatalTest, FatalErrorOnlySignalsTheStop) {
  EXPECT_EQ(FatalMessageOf([] { FatalError("boom"); }), "boom");
}

TEST(FatalTest, WritesTheRuntimeErrorLineWithAThreeDigitNumber) {
  EXPECT_EQ(Captured([](int Fd) {
              ShowRuntimeError(Fd, {2, "reading event file", "qarl.cfg"});
            }),
            "Runtime error 002 at reading event file 'qarl.cfg'.\n");
  EXPECT_EQ(Captured([](int Fd) {
              ShowRuntimeError(Fd, {101, "writing to console", {}});
            }),
            "Runtime error 101 at writing to console.\n");
}

TEST(FatalTest, AConsoleThatFailsStopsTheRun) {
  FileDescriptor Full(::open("/dev/full", O_WRONLY));
  ASSERT_TRUE(Full.IsOpen());
  const RuntimeStop Stop = RuntimeStopOf([&] { WriteConsoleLine(Full.Get(), "x"); });
  EXPECT_EQ(Stop.ErrorNumber, ENOSPC);
  EXPECT_EQ(Stop.Operation, "writing to console");
  const RuntimeStop Closed = RuntimeStopOf([] { WriteConsoleLine(-1, "x"); });
  EXPECT_EQ(Closed.ErrorNumber, EBADF);
}

}  // namespace
