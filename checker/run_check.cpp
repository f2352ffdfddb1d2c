// SPDX-License-Identifier: MIT
// tarquel-check's run on Linux and Windows: the plain text report, or the
// one --format, --color and -q choose (report_run.h).
#include <array>

#include "checker/check_files.h"
#include "checker/check_files_parts.h"
#include "checker/check_usage.h"
#include "checker/fix_files.h"
#include "checker/name_case.h"
#include "checker/report_run.h"
#include "schedule/file_names.h"
#include "tool/tool_options.h"

namespace {

constexpr std::string_view CheckUsage = TARQUEL_CHECK_USAGE_START
    "      --format=FORMAT  text (the default); json, one JSON document; or\n"
    "                 sarif, a SARIF 2.1.0 log; each finding with its rule name\n"
    "      --color[=WHEN]  colour the text report: auto (the default: at a\n"
    "                 terminal whose TERM is not dumb, unless NO_COLOR is set),\n"
    "                 always or never\n"
    "  -q, --quiet    print nothing: the exit status alone (--fix still fixes)\n" TARQUEL_CHECK_USAGE_END;

}  // namespace

int RunCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput,
             std::string_view MoreHelp) {
  bool OptionsEnded = false;
  std::size_t Files = 0;
  enum class Mode : unsigned char { Check, Fix, Diff } Doing = Mode::Check;
  ReportRun& Run = NewReportRun();
  for (std::size_t At = 0; At < Arguments.size(); ++At) {
    const char* Argument = Arguments[At];
    const std::string_view Option = OptionsEnded ? "" : Argument;
    std::string_view Problem;
    const char* Next = At + 1 < Arguments.size() ? Arguments[At + 1] : nullptr;
    if (const ReportOption Read = TakeReportOption(Run, Option, Next, Problem); Read != ReportOption::NotOne) {
      if (Read == ReportOption::Bad) return UsageProblem(Checker, ErrorOutput, Problem);
      if (Read == ReportOption::TakenWithNext) ++At;
      continue;
    }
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
        return Answer(Checker, Output, ErrorOutput, CheckUsage, "the help", MoreHelp);
      case ArgumentKind::Version:
        return Answer(Checker, Output, ErrorOutput, CheckVersionText, "the version");
      case ArgumentKind::Unknown:
        return UnknownOption(Checker, ErrorOutput, Argument);
      case ArgumentKind::Operand:
        ++Files;
        break;
      case ArgumentKind::EndOfOptions:
        break;
    }
  }
  if (Doing == Mode::Diff) {
    if (const std::string_view Refused = DiffRefusal(Run); !Refused.empty()) {
      return UsageProblem(Checker, ErrorOutput, Refused);
    }
  }
  ToolStatus Worst = ToolStatus::Good;
  // With --diff, standard output holds the diff alone, so that patch takes
  // it: the notes and the findings go to standard error.
  const NativeHandle ReportHandle = Doing == Mode::Diff ? ErrorOutput : Output;
  BufferedOutput Report(ReportHandle);
  const bool Formatted = StartReport(Run, Report, ReportHandle);
  OptionsEnded = false;
  // With no file named, the one tarquel reads with no argument.
  const ShortText DefaultFile = EventFileName(DefaultFilePrefix);
  const std::array<const char*, 1> Default = {DefaultFile.CStr()};
  const std::span<const char* const> Named = Files == 0 ? std::span<const char* const>(Default) : Arguments;
  for (std::size_t At = 0; At < Named.size(); ++At) {
    const char* Argument = Named[At];
    if (!OptionsEnded && TakesNextArgument(Argument)) {
      ++At;
      continue;
    }
    const ShortText Prefixed = PrefixFile(Argument, OptionsEnded);
    if (Prefixed.Empty() && KindOfArgument(Argument, OptionsEnded) != ArgumentKind::Operand) continue;
    const char* Path = Prefixed.Empty() ? Argument : Prefixed.CStr();
    const bool Fix = Doing != Mode::Check;
    const bool Diff = Doing == Mode::Diff;
    const ToolStatus Status = Formatted ? ReportOn(Run, Path, Fix, Diff, Output, ErrorOutput, CheckBlock())
                              : Fix     ? FixFile(Path, Report, Output, ErrorOutput, Diff, CheckBlock())
                                        : CheckFile(Path, Report, ErrorOutput);
    if (const int Error = Report.Flush(); Error != 0) return CannotWrite(Checker, ErrorOutput, "the report", Error);
    if (Status == ToolStatus::Trouble && !Prefixed.Empty()) TellOtherCase(Argument, Prefixed, ErrorOutput);
    // A file that cannot be read weighs more than one tarquel would reject.
    if (Status == ToolStatus::Trouble || (Status == ToolStatus::Found && Worst == ToolStatus::Good)) Worst = Status;
  }
  if (Formatted) {
    FinishReport(Run);
    if (const int Error = Report.Flush(); Error != 0) return CannotWrite(Checker, ErrorOutput, "the report", Error);
  }
  return StatusOf(Worst);
}
