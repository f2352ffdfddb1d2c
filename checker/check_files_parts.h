// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_CHECK_FILES_PARTS_H
#define TARQUEL_CHECKER_CHECK_FILES_PARTS_H

// What tarquel-check's run is made of. RunCheck is run_check.cpp's, with the
// report's other forms (report.h), on Linux and Windows, and
// run_check_dos.cpp's, RunPlainCheck alone, on DOS: CMake chooses.

#include <array>
#include <span>
#include <string_view>

#include "checker/fix_files.h"
#include "checker/name_case.h"
#include "schedule/file_names.h"
#include "system/file.h"
#include "system/output.h"
#include "text/short_text.h"
#include "tool/complaint.h"
#include "tool/tool_options.h"

inline constexpr std::string_view CheckVersionText = "tarquel-check " TARQUEL_VERSION "\n";

/// The read block, which --fix and --diff also hold a file and its fixed
/// form in.
[[nodiscard]] std::span<char> CheckBlock();

/// Checks the file Path, printing its findings and its summary to Report.
/// Returns the file's status: Good, Found (tarquel would reject it) or
/// Trouble (it cannot be read; the reason has gone to ErrorOutput).
[[nodiscard]] ToolStatus CheckFile(const char* Path, BufferedOutput& Report, NativeHandle ErrorOutput);

/// The event file "tarquel ARGUMENT" reads when Argument is -e or -E and a
/// prefix (see ReadPrefixArgument). An empty text for any other argument.
[[nodiscard]] ShortText PrefixFile(std::string_view Argument, bool OptionsEnded);

/// What the command line asks of tarquel-check, read so far.
struct CheckArguments {
  enum class Mode : unsigned char { Check, Fix, Diff } Doing = Mode::Check;
  std::size_t Files = 0;  // the files named, by name or by -e
  bool OptionsEnded = false;
};

/// Takes Argument, one of the plain run's own (--fix, --diff, -ePREFIX, the
/// help, whose text is Usage and MoreHelp, the version, a file) into Read.
/// Returns -1 when the run goes on, else its exit status: the help or the
/// version answered, or a faulty command line told.
[[nodiscard]] int TakeCheckArgument(const char* Argument, CheckArguments& Read, std::string_view Usage,
                                    std::string_view MoreHelp, NativeHandle Output, NativeHandle ErrorOutput);

/// Weighs one file's Status into Worst: a file that cannot be read weighs
/// more than one tarquel would reject.
void WeighFile(ToolStatus Status, ToolStatus& Worst);

/// Calls Each(Path, Argument) for every event file that Arguments name (or
/// the one tarquel reads with no argument, when Read named none), skipping
/// an option and the argument after it where TakesNext says, and flushing
/// Report after each; returns the worst status, or Trouble when the report
/// could not be written (told on ErrorOutput), with Stopped set.
template <typename TakesNextArgument, typename CheckOne>
[[nodiscard]] ToolStatus CheckEachFile(std::span<const char* const> Arguments, const CheckArguments& Read,
                                       BufferedOutput& Report, NativeHandle ErrorOutput, TakesNextArgument TakesNext,
                                       CheckOne Each, bool& Stopped) {
  ToolStatus Worst = ToolStatus::Good;
  bool OptionsEnded = false;
  const ShortText DefaultFile = EventFileName(DefaultFilePrefix);
  const std::array<const char*, 1> Default = {DefaultFile.CStr()};
  const std::span<const char* const> Named = Read.Files == 0 ? std::span<const char* const>(Default) : Arguments;
  for (std::size_t At = 0; At < Named.size(); ++At) {
    const char* Argument = Named[At];
    if (!OptionsEnded && TakesNext(Argument)) {
      ++At;
      continue;
    }
    const ShortText Prefixed = PrefixFile(Argument, OptionsEnded);
    if (Prefixed.Empty() && KindOfArgument(Argument, OptionsEnded) != ArgumentKind::Operand) continue;
    const ToolStatus Status = Each(Prefixed.Empty() ? Argument : Prefixed.CStr());
    if (const int Error = Report.Flush(); Error != 0) {
      Stopped = true;
      (void)CannotWrite(Checker, ErrorOutput, "the report", Error);
      return ToolStatus::Trouble;
    }
    if (Status == ToolStatus::Trouble && !Prefixed.Empty()) TellOtherCase(Argument, Prefixed, ErrorOutput);
    WeighFile(Status, Worst);
  }
  return Worst;
}

/// RunCheck with the plain text report alone, and no report options.
[[nodiscard]] int RunPlainCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
                                std::string_view MoreHelp);

#endif  // TARQUEL_CHECKER_CHECK_FILES_PARTS_H
