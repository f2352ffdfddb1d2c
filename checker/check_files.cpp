// SPDX-License-Identifier: MIT
#include "checker/check_files.h"

#include <algorithm>
#include <array>

#include "checker/check.h"
#include "checker/check_files_parts.h"
#include "checker/check_usage.h"
#include "checker/fix_files.h"
#include "checker/name_case.h"
#include "schedule/file_names.h"
#include "system/output.h"
#include "tool/tool_options.h"

namespace {

constexpr std::string_view VersionText = CheckVersionText;
constexpr std::string_view UsageText = TARQUEL_CHECK_USAGE_START TARQUEL_CHECK_USAGE_END;

// The read block, which --fix and --diff also hold a file and its fixed
// form in: at least 16 KiB, where a DOS program's read block is smaller.
std::array<char, std::max(ReadBlockSize, std::size_t{16} * 1024)> Block;

}  // namespace

std::span<char> CheckBlock() { return Block; }

ToolStatus CannotOpen(const char* Path, NativeHandle ErrorOutput, int Error) {
  (void)Complain(Checker, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
    if (Error == DirectoryError()) {
      PutQuoted(Out, Path, Checker.Quoting);
      Out.Put(" is a directory, not an event file");
    } else {
      PutCannot(Out, Checker, "open", Path, Error);
    }
  });
  return ToolStatus::Trouble;
}

ToolStatus CheckFile(const char* Path, BufferedOutput& Report, NativeHandle ErrorOutput) {
  SystemFile File;
  FileStatus Status;
  if (const int Error = OpenForReading(Path, File, &Status); Error != 0) return CannotOpen(Path, ErrorOutput, Error);
  OutputText Out(Report);
  FindingPrinter Print(Out, Path);
  EventFileCheck Check(Print);
  // A regular file is read to its end, so that the bytes after a Ctrl-Z can
  // be counted; a pipe or a terminal may never end, and is read no further.
  const bool ToTheEnd = Status.Kind == FileKind::Regular;
  const int ReadError = ReadBlocks(File.Get(), Block, [&](std::string_view Bytes) {
    Check.Feed(Bytes);
    return ToTheEnd || !Check.Ended();
  });
  const auto Cannot = [&](std::string_view Verb, int Error) {
    (void)Complain(Checker, ErrorOutput, ToolStatus::Trouble,
                   [&](TextWriter& Complaint) { PutCannot(Complaint, Checker, Verb, Path, Error); });
    return ToolStatus::Trouble;
  };
  if (ReadError != 0) return Cannot("read", ReadError);
  if (const int Error = File.Close(); Error != 0) return Cannot("close", Error);
  const CheckSummary Summary = Check.Finish();
  PutSummary(Out, Path, Summary);
  return Summary.Errors != 0 ? ToolStatus::Found : ToolStatus::Good;
}

ShortText PrefixFile(std::string_view Argument, bool OptionsEnded) {
  if (OptionsEnded) return {};
  ShortText Prefix;
  return ReadPrefixArgument(Argument, Prefix) == PrefixArgument::Prefix ? EventFileName(Prefix) : ShortText();
}

int RunPlainCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
                  std::string_view MoreHelp) {
  bool OptionsEnded = false;
  std::size_t Files = 0;
  enum class Mode : unsigned char { Check, Fix, Diff } Doing = Mode::Check;
  for (const char* Argument : Arguments) {
    const std::string_view Option = OptionsEnded ? "" : Argument;
    if (Option == "--fix" || Option == "--diff") {
      const Mode Asked = Option == "--fix" ? Mode::Fix : Mode::Diff;
      if (Doing != Mode::Check && Doing != Asked) {
        return UsageProblem(Checker, ErrorOutput, "--fix and --diff do not go together");
      }
      Doing = Asked;
      continue;
    }
    if (!PrefixFile(Argument, OptionsEnded).Empty()) {
      ++Files;
      continue;
    }
    switch (KindOfArgument(Argument, OptionsEnded)) {
      case ArgumentKind::Help:
        return Answer(Checker, Output, ErrorOutput, UsageText, "the help", MoreHelp);
      case ArgumentKind::Version:
        return Answer(Checker, Output, ErrorOutput, VersionText, "the version");
      case ArgumentKind::Unknown:
        return UnknownOption(Checker, ErrorOutput, Argument);
      case ArgumentKind::Operand:
        ++Files;
        break;
      case ArgumentKind::EndOfOptions:
        break;
    }
  }
  ToolStatus Worst = ToolStatus::Good;
  // With --diff, standard output holds the diff alone, so that patch takes
  // it: the notes and the findings go to standard error.
  BufferedOutput Report(Doing == Mode::Diff ? ErrorOutput : Output);
  OptionsEnded = false;
  // With no file named, the one tarquel reads with no argument.
  const ShortText DefaultFile = EventFileName(DefaultFilePrefix);
  const std::array<const char*, 1> Default = {DefaultFile.CStr()};
  for (const char* Argument : Files == 0 ? std::span<const char* const>(Default) : Arguments) {
    const ShortText Prefixed = PrefixFile(Argument, OptionsEnded);
    if (Prefixed.Empty() && KindOfArgument(Argument, OptionsEnded) != ArgumentKind::Operand) continue;
    const char* Path = Prefixed.Empty() ? Argument : Prefixed.CStr();
    const ToolStatus Status = Doing == Mode::Check
                                  ? CheckFile(Path, Report, ErrorOutput)
                                  : FixFile(Path, Report, Output, ErrorOutput, Doing == Mode::Diff, Block);
    if (const int Error = Report.Flush(); Error != 0) return CannotWrite(Checker, ErrorOutput, "the report", Error);
    if (Status == ToolStatus::Trouble && !Prefixed.Empty()) TellOtherCase(Argument, Prefixed, ErrorOutput);
    // A file that cannot be read weighs more than one tarquel would reject.
    if (Status == ToolStatus::Trouble || (Status == ToolStatus::Found && Worst == ToolStatus::Good)) Worst = Status;
  }
  return StatusOf(Worst);
}
