// SPDX-License-Identifier: MIT
// tarquel-edit's core, in-process: its command line, the splitting of the
// editor's setting, the judgement after an edit and the answer to the
// question.

#include "editor/edit_core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_support.h"

namespace {

// The words come out as bare pointers, so they are copied into strings: the tests then compare
// text rather than addresses, and the result no longer depends on the life of Words.
std::vector<std::string> WordsOf(const CommandWords& Words) {
  std::vector<std::string> Out;
  for (const char* Word : Words.View()) Out.emplace_back(Word);
  return Out;
}

TEST(EditCoreTest, SplitsASettingAsAShellSplitsASimpleCommand) {
  struct Case {
    std::string Setting;
    // True makes a backslash an escape character. False makes it an ordinary character, and the
    // single quote with it: 'a b' then splits into the two words 'a and b'.
    bool Backslashes;
    SplitFault Fault;
    std::vector<std::string> Words;
  };
  const Case Cases[] = {
      {"vi", true, SplitFault::None, {"vi"}},
      {"  emacs\t-nw \n", true, SplitFault::None, {"emacs", "-nw"}},
      {"'/opt/my editor/ed' -x", true, SplitFault::None, {"/opt/my editor/ed", "-x"}},
      {"ed 'it''s' \"two words\"", true, SplitFault::None, {"ed", "its", "two words"}},
      {"ed a\\ b \\'q\\' c\\\\d", true, SplitFault::None, {"ed", "a b", "'q'", "c\\d"}},
      {"ed \"\\$HOME \\\" \\x\" '\\n'", true, SplitFault::None, {"ed", "$HOME \" \\x", "\\n"}},
      {"ed line\\\nend", true, SplitFault::None, {"ed", "lineend"}},
      {"ed trailing\\", true, SplitFault::None, {"ed", "trailing\\"}},
      {"ed '' \"\"", true, SplitFault::None, {"ed", "", ""}},
      // Nothing is expanded and nothing is an operator.
      {"ed $HOME ~ *.cfg ;rm |x >y `z`",
       true,
       SplitFault::None,
       {"ed", "$HOME", "~", "*.cfg", ";rm", "|x", ">y", "`z`"}},
      // Where paths are written with backslashes, they stand for themselves.
      {"\"C:\\Program Files\\Ed\\ed.exe\" /q C:\\x\\",
       false,
       SplitFault::None,
       {"C:\\Program Files\\Ed\\ed.exe", "/q", "C:\\x\\"}},
      {"C:\\O'Brien\\ed.exe 'a b'", false, SplitFault::None, {"C:\\O'Brien\\ed.exe", "'a", "b'"}},
      {"", true, SplitFault::Blank, {}},
      {" \t\n", true, SplitFault::Blank, {}},
      {"ed 'open", true, SplitFault::OpenQuote, {}},
      {"ed \"open\\\"", true, SplitFault::OpenQuote, {}},
      {std::string(CommandWords::Room, 'x'), true, SplitFault::TooLong, {}},
      {[] {
         std::string Many;
         // The bound is inclusive, so this makes MaxWords + 1 words, one more than the limit.
         for (std::size_t I = 0; I <= CommandWords::MaxWords; ++I) Many += "w ";
         return Many;
       }(),
       true,
       SplitFault::TooLong,
       {}},
  };
  for (const Case& C : Cases) {
    // One setting is CommandWords::Room characters long, so the trace shows only the start.
    SCOPED_TRACE(C.Setting.substr(0, 60));
    CommandWords Words;
    // A word is already there before the split, so a SplitCommand that appended without clearing
    // would fail, even for a blank setting, which must leave no words.
    ASSERT_TRUE(Words.Add("left over"));
    EXPECT_EQ(SplitCommand(C.Setting, C.Backslashes, Words), C.Fault);
    // After OpenQuote or TooLong only the fault is checked; what the words then hold is left open.
    if (C.Fault == SplitFault::None || C.Fault == SplitFault::Blank) {
      EXPECT_EQ(WordsOf(Words), C.Words);
    }
  }
}

TEST(EditCoreTest, CopiedWordsStandOnTheirOwn) {
  // Copy outlives the block in which Words lives. A copy that still pointed into the storage of
  // Words would show "overwritten" or read storage that is gone.
  CommandWords Copy;
  {
    CommandWords Words;
    ASSERT_EQ(SplitCommand("ed -x", true, Words), SplitFault::None);
    Copy = Words;
    Words = CommandWords{};
    ASSERT_TRUE(Words.Add("overwritten"));
  }
  // Adding to the copy also shows that it took over where its next word goes, not just the words
  // it holds.
  ASSERT_TRUE(Copy.Add("/tmp/qarl.cfg"));
  EXPECT_EQ(WordsOf(Copy), (std::vector<std::string>{"ed", "-x", "/tmp/qarl.cfg"}));
}

TEST(EditCoreTest, ReadsTheCommandLine) {
  using Ask = EditRequest::Ask;
  struct Case {
    std::vector<const char*> Arguments;
    Ask What;
    // The option is expected as it was typed, -e included and with its case unchanged. Here and in
    // File an empty string also stands for a null pointer.
    std::string Prefix;
    std::string File;
    bool NoCompile;
  };
  // A -e option and a file count together, so one of each is already too many. After -- an
  // argument is a file even if it starts with a dash. Of --version and -x, or -x and --help, the
  // first decides, yet --help after a file still gives Help.
  const Case Cases[] = {
      {{}, Ask::Edit, "", "", false},
      {{"-enightly"}, Ask::Edit, "-enightly", "", false},
      {{"-E"}, Ask::Edit, "-E", "", false},
      {{"-n", "x.cfg"}, Ask::Edit, "", "x.cfg", true},
      {{"--no-compile", "-eA"}, Ask::Edit, "-eA", "", true},
      {{"--", "-n"}, Ask::Edit, "", "-n", false},
      {{"--", "-eX"}, Ask::Edit, "", "-eX", false},
      {{"a.cfg", "b.cfg"}, Ask::TooManyFiles, "", "", false},
      {{"-eA", "b.cfg"}, Ask::TooManyFiles, "", "", false},
      {{"-eA", "-eB"}, Ask::TooManyFiles, "", "", false},
      {{"a.cfg", "--help"}, Ask::Help, "", "", false},
      {{"-h"}, Ask::Help, "", "", false},
      {{"--version", "-x"}, Ask::Version, "", "", false},
      {{"-x", "--help"}, Ask::UnknownOption, "", "", false},
      {{"--no-compil"}, Ask::UnknownOption, "", "", false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Arguments.empty() ? "(none)" : C.Arguments[0]);
    const EditRequest Got = ReadEditArguments(C.Arguments);
    EXPECT_EQ(Got.What, C.What);
    // For the other answers the prefix, file and flag are not checked.
    if (C.What != Ask::Edit) continue;
    EXPECT_EQ(Got.Prefix == nullptr ? "" : Got.Prefix, C.Prefix);
    EXPECT_EQ(Got.File == nullptr ? "" : Got.File, C.File);
    EXPECT_EQ(Got.NoCompile, C.NoCompile);
  }
  // Unknown is expected to point at the offending argument, a literal that outlives the temporary
  // vector.
  EXPECT_STREQ(ReadEditArguments(std::vector<const char*>{"-x"}).Unknown, "-x");
}

/// Collects the findings as tarquel-check prints them.
struct Collected final : FindingSink {
  // The fixed name makes the start of each finding predictable, whatever file the bytes came from.
  void Take(const Finding& Found) override { PutFinding(Text, "qarl.cfg", Found); }
  StringWriter Text;
};

TEST(EditCoreTest, JudgesAnEditByItsBytesAndTheCheck) {
  struct Case {
    std::string Name;
    bool Succeeded;
    std::string Before;
    std::string After;
    AfterEdit Next;
    std::size_t Errors;
    std::size_t Warnings;
    bool AnyFinding;
  };
  // A failed editor or unchanged bytes decide the result with no findings and zero counts.
  // Otherwise errors alone reject: two events at 7:30 give one warning and are saved, while 25:00
  // gives one error and is not.
  const Case Cases[] = {
      {"failed editor, even with a good change", false, "7:30 12\r\n", "8:00 1\r\n", AfterEdit::EditorFailed, 0, 0,
       false},
      {"no change", true, "bad\r\n", "bad\r\n", AfterEdit::NoChange, 0, 0, false},
      {"no change to an empty file", true, "", "", AfterEdit::NoChange, 0, 0, false},
      {"a good change", true, "7:30 12\r\n", "7:30 12\r\n8:00 1\r\n", AfterEdit::Save, 0, 0, false},
      {"only a line end changed", true, "7:30 12\r\n", "7:30 12\n", AfterEdit::Save, 0, 0, false},
      {"warnings alone", true, "", "7:30 12\r\n7:30 13\r\n", AfterEdit::Save, 0, 1, true},
      {"a fault", true, "7:30 12\r\n", "7:30 12\r\n25:00 1\r\n", AfterEdit::Rejected, 1, 0, true},
      {"emptied", true, "7:30 12\r\n", "", AfterEdit::Save, 0, 1, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Sink and summary are made anew for each case, so no finding or count carries over.
    Collected Findings;
    CheckSummary Summary;
    EXPECT_EQ(JudgeEdit(C.Succeeded, C.Before, C.After, Findings, Summary), C.Next);
    EXPECT_EQ(Summary.Errors, C.Errors);
    EXPECT_EQ(Summary.Warnings, C.Warnings);
    EXPECT_EQ(!Findings.Text.Text.empty(), C.AnyFinding) << Findings.Text.Text;
  }
  Collected Findings;
  CheckSummary Summary;
  ASSERT_EQ(JudgeEdit(true, "", "25:00 1\r\n", Findings, Summary), AfterEdit::Rejected);
  // The 22 characters end with the first letter of the message: position and severity are fixed,
  // the wording is not.
  EXPECT_EQ(Findings.Text.Text.substr(0, 22), "qarl.cfg:1:1: error: I");
}

TEST(EditCoreTest, ReadsTheReplyToTheQuestion) {
  struct Case {
    std::string Line;
    bool Ended;
    Reply Answer;
  };
  // Case, surrounding blanks and a trailing carriage return do not matter, but only the single
  // letter or the whole word counts, so "ed" and "ex" are unclear. Once the input has ended nobody
  // can be asked again: "what" then means Exit, while "e" still means EditAgain.
  const Case Cases[] = {
      {"e", false, Reply::EditAgain},      {" E\r", false, Reply::EditAgain}, {"x", false, Reply::Exit},
      {"X ", false, Reply::Exit},          {"", false, Reply::Unclear},       {"edit", false, Reply::EditAgain},
      {" EDIT ", false, Reply::EditAgain}, {"Exit", false, Reply::Exit},      {"exit\r", false, Reply::Exit},
      {"ed", false, Reply::Unclear},       {"edits", false, Reply::Unclear},  {"exit!", false, Reply::Unclear},
      {"ex", false, Reply::Unclear},       {"e x", false, Reply::Unclear},    {"quit", false, Reply::Unclear},
      {"y", false, Reply::Unclear},        {"", true, Reply::Exit},           {"e", true, Reply::EditAgain},
      {"what", true, Reply::Exit},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    EXPECT_EQ(ReadReply(C.Line, C.Ended), C.Answer);
  }
}

TEST(EditCoreTest, FindsThePrefixThatNamesAFile) {
  struct Case {
    std::string File;
    bool Found;
    std::string Prefix;
  };
  // ".cfg" is found with an empty prefix, so an empty prefix cannot serve as the sign of failure;
  // the returned bool tells the two apart.
  const Case Cases[] = {
      {"QARL.cfg", true, "QARL"}, {"dir/NIGHTLY.CFG", true, "dir/NIGHTLY"},
      {".cfg", true, ""},         {"qarl.scd", false, ""},
      {"cfg", false, ""},         {"a.cfg.bak", false, ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.File);
    // Starting from "unset" proves that the empty prefix of ".cfg" is really written. When nothing
    // is found, the value is not looked at.
    std::string_view Prefix = "unset";
    EXPECT_EQ(CompilePrefixOf(C.File, Prefix), C.Found);
    if (C.Found) {
      EXPECT_EQ(Prefix, C.Prefix);
    }
  }
}

}  // namespace
