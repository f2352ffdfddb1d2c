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

// Runs the checker's command line in two passes. RunPlainCheck first hands the arguments to
// TakeCheckArgument, which settles the mode and counts the files; unless one of them ends the run,
// CheckEachFile then walks the same arguments again and opens the files. Each file goes either to
// FixFile or to CheckFile, which streams it through EventFileCheck into the report. Both work in
// one static block, so files must be handled one after another, and WeighFile folds their statuses
// into the one that the exit status comes from.
constexpr std::string_view VersionText = CheckVersionText;
constexpr std::string_view UsageText = TARQUEL_CHECK_USAGE_START TARQUEL_CHECK_USAGE_END;

// The read block, which --fix and --diff also hold a file and its fixed
// form in: at least 16 KiB, where a DOS program's read block is smaller.
std::array<char, std::max(ReadBlockSize, std::size_t{16} * 1024)> Block;

}  // namespace

std::span<char> CheckBlock() { return Block; }

ToolStatus CannotOpen(const char* Path, NativeHandle ErrorOutput, int Error) {
  (void)Complain(Checker, ErrorOutput, ToolStatus::Trouble, [&](TextWriter& Out) {
    // A directory gets a sentence of its own in place of the general "cannot open" complaint.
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
  // Findings already put stay in the report, but a failed read or close returns before Finish, so
  // no summary gives a verdict on a file read only in part.
  if (ReadError != 0) return Cannot("read", ReadError);
  if (const int Error = File.Close(); Error != 0) return Cannot("close", Error);
  const CheckSummary Summary = Check.Finish();
  PutSummary(Out, Path, Summary);
  // Only Errors decide: a file with 0 errors and 2 warnings is still Good.
  return Summary.Errors != 0 ? ToolStatus::Found : ToolStatus::Good;
}

ShortText PrefixFile(std::string_view Argument, bool OptionsEnded) {
  if (OptionsEnded) return {};
  ShortText Prefix;
  return ReadPrefixArgument(Argument, Prefix) == PrefixArgument::Prefix ? EventFileName(Prefix) : ShortText();
}

int TakeCheckArgument(const char* Argument, CheckArguments& Read, std::string_view Usage, std::string_view MoreHelp,
                      NativeHandle Output, NativeHandle ErrorOutput) {
  const std::string_view Option = Read.OptionsEnded ? "" : Argument;
  if (Option == "--fix" || Option == "--diff") {
    const auto Asked = Option == "--fix" ? CheckArguments::Mode::Fix : CheckArguments::Mode::Diff;
    // Repeating an option is accepted, because Doing then equals Asked. With --fix and then
    // --diff, Doing is Fix and Asked is Diff, and the run ends.
    if (Read.Doing != CheckArguments::Mode::Check && Read.Doing != Asked) {
      return UsageProblem(Checker, ErrorOutput, "--fix and --diff do not go together");
    }
    Read.Doing = Asked;
    return -1;
  }
  // A prefix argument counts as a file. CheckEachFile makes the same PrefixFile test, so this
  // count and that walk must agree; at a count of 0 it checks the default file instead.
  if (!PrefixFile(Argument, Read.OptionsEnded).Empty()) {
    ++Read.Files;
    return -1;
  }
  switch (KindOfArgument(Argument, Read.OptionsEnded)) {
    case ArgumentKind::Help:
      return Answer(Checker, Output, ErrorOutput, Usage, "the help", MoreHelp);
    case ArgumentKind::Version:
      return Answer(Checker, Output, ErrorOutput, VersionText, "the version");
    case ArgumentKind::Unknown:
      return UnknownOption(Checker, ErrorOutput, Argument);
    case ArgumentKind::Operand:
      ++Read.Files;
      break;
    case ArgumentKind::EndOfOptions:
      break;
  }
  return -1;
}

void WeighFile(ToolStatus Status, ToolStatus& Worst) {
  // The order is Good, Found, Trouble, and Worst never drops: Found then Good stays Found, and
  // Trouble then Found stays Trouble.
  if (Status == ToolStatus::Trouble || (Status == ToolStatus::Found && Worst == ToolStatus::Good)) Worst = Status;
}

int RunPlainCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
                  std::string_view MoreHelp) {
  CheckArguments Read;
  for (const char* Argument : Arguments) {
    // Every argument is read before any file is opened, so a faulty option at the end of the line
    // leaves the files before it untouched, even with --fix.
    if (const int Status = TakeCheckArgument(Argument, Read, UsageText, MoreHelp, Output, ErrorOutput); Status >= 0) {
      return Status;
    }
  }
  const bool Fix = Read.Doing != CheckArguments::Mode::Check;
  const bool Diff = Read.Doing == CheckArguments::Mode::Diff;
  // With --diff, standard output holds the diff alone, so that patch takes
  // it: the notes and the findings go to standard error.
  BufferedOutput Report(Diff ? ErrorOutput : Output);
  bool Stopped = false;
  const ToolStatus Worst = CheckEachFile(
      Arguments, Read, Report, ErrorOutput, [](const char*) { return false; },
      [&](const char* Path) {
        return Fix ? FixFile(Path, Report, Output, ErrorOutput, Diff, Block) : CheckFile(Path, Report, ErrorOutput);
      },
      Stopped);
  return StatusOf(Worst);
}
