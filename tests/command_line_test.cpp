// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"
#include "text/words.h"

namespace {

TEST(UpCaseCharTest, ChangesOnlyTheLettersAToZ) {
  const std::string From = "az`{@AZ09-\xE1\xFF";
  const std::string To = "AZ`{@AZ09-\xE1\xFF";
  for (std::size_t I = 0; I < From.size(); ++I) {
    char Ch = From[I];
    UpCaseChar(Ch);
    EXPECT_EQ(Ch, To[I]) << I;
  }
}

struct Case {
  std::vector<std::string> Arguments;
  std::string Prefix;   // the prefix settled, when the run goes on
  std::string Message;  // the FatalError message, when it does not
};

// A name with a byte above 127. Windows names are UTF-16, so there the
// bytes are those of a whole UTF-8 character.
#if defined(_WIN32)
constexpr const char* HighName = "\xC3\xA9T.cfg";
constexpr const char* HighArgument = "-e\xC3\xA9t";
constexpr const char* HighPrefix = "\xC3\xA9T";
#else
constexpr const char* HighName = "\xE9T.cfg";
constexpr const char* HighArgument = "-e\xE9t";
constexpr const char* HighPrefix = "\xE9T";
#endif

const std::string NoDash = KeptText("NoDash");

TEST(ParseCommandLineTest, SettlesThePrefixOrRejectsTheFirstFaultyArgument) {
  TempDir Dir;
  for (const char* Name : {"qarl.cfg", "MYEVT.cfg", ".cfg", "SECOND.cfg", "FOO.cfg", HighName}) {
    WriteFile(Dir / Name, "");
  }
  WriteFile(Dir / "lower.cfg", "");
  std::filesystem::create_directory(Dir / "DIR.cfg");
  WorkingDirectory Here(Dir.Path());
  const Case Cases[] = {
    {{}, "qarl", ""},
    {{"-emyevt"}, "MYEVT", ""},
    {{"-EmyEvt"}, "MYEVT", ""},
    {{"-E"}, "", ""},
    {{"-efirst", "-esecond"}, "SECOND", ""},
    {{HighArgument}, HighPrefix, ""},  // bytes above 127 keep their case
    {{"-"}, "", KeptText("UnknownOption") + "-'"},
    {{"-x"}, "", KeptText("UnknownOption") + "-X'"},
    {{"-efoo", "-help"}, "", KeptText("UnknownOption") + "-HELP'"},
    {{"/e"}, "", NoDash},
    {{"events"}, "", NoDash},
    {{""}, "", NoDash},
    {{"-efoo", "bar"}, "", NoDash},
    {{"-emissing"}, "", "Trouble opening event file 'MISSING.cfg'"},
#if defined(_WIN32)
    {{"-elower"}, "LOWER", ""},  // names are case-insensitive: LOWER.cfg is lower.cfg
#else
    {{"-elower"}, "", "Trouble opening event file 'LOWER.cfg'"},  // lower.cfg is another file
#endif
    {{"-enone/x"}, "", "Trouble opening event file 'NONE/X.cfg'"},
    {{"-edir"}, "", "Trouble opening event file 'DIR.cfg'"},  // a directory is no event file
  };
  for (const Case& C : Cases) {
    std::vector<const char*> Arguments;
    for (const std::string& Argument : C.Arguments) Arguments.push_back(Argument.c_str());
    SCOPED_TRACE(C.Arguments.empty() ? "(none)" : C.Arguments.back());
    CommandLine Result;
    EXPECT_EQ(std::string(ReadCommandLine(Arguments, Result).View()), C.Message);
    if (C.Message.empty()) {
      EXPECT_EQ(Result.FilePrefix.View(), C.Prefix);
      EXPECT_EQ(Result.EventFile.View(), C.Prefix + ".cfg");
      EXPECT_EQ(Result.ScheduleFile.View(), C.Prefix + ".scd");
      EXPECT_TRUE(Result.EventInput.IsOpen());
    } else {
      EXPECT_FALSE(Result.EventInput.IsOpen());
#if !defined(_WIN32)
      // The command line's routine stops the run with that message.
      EXPECT_EQ(FatalMessageOf([&] { (void)ParseCommandLine(Arguments); }), C.Message);
#endif
    }
  }
}

TEST(ParseCommandLineTest, ALongPrefixNeverMakesBothNamesOneFile) {
  TempDir Dir;
  WorkingDirectory Here(Dir.Path());
  // The argument is cut to 255 bytes, the prefix to 253, and each name to
  // 255: the names still differ in their last byte.
  const std::string Argument = "-e" + std::string(298, 'a');
  const std::string Prefix(253, 'A');
  WriteFile(Prefix + ".c", "");
  const char* Arguments[] = {Argument.c_str()};
  const CommandLine Result = ParseCommandLine(Arguments);
  EXPECT_EQ(Result.FilePrefix.View(), Prefix);
  EXPECT_EQ(Result.EventFile.View(), Prefix + ".c");
  EXPECT_EQ(Result.ScheduleFile.View(), Prefix + ".s");

  // A prefix of 100 bytes keeps its names whole, past any shorter limit.
  const std::string Middle = "-e" + std::string(100, 'b');
  WriteFile(std::string(100, 'B') + ".cfg", "");
  const char* MiddleArguments[] = {Middle.c_str()};
  EXPECT_EQ(ParseCommandLine(MiddleArguments).ScheduleFile.View(), std::string(100, 'B') + ".scd");
}

TEST(ParseCommandLineTest, TheOpenFailureMessageIsCutTo255Bytes) {
  TempDir Dir;
  WorkingDirectory Here(Dir.Path());
  const std::string Argument = "-e" + std::string(253, 'q');
  const char* Arguments[] = {Argument.c_str()};
  const std::string Expected = "Trouble opening event file '" + std::string(253, 'Q') + ".cfg'";
  CommandLine Result;
  EXPECT_EQ(std::string(ReadCommandLine(Arguments, Result).View()), Expected.substr(0, 255));
}

}  // namespace
