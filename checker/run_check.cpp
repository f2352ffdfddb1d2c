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

// Reads the command line before the files are visited, offering arguments first to the report
// options and then to the checker's own. The mode and the options then settle where the report
// goes and which of three routines handles each file. The worst file status becomes the exit
// status, unless the report cannot be written.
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
  CheckArguments Read;
  ReportRun& Run = NewReportRun();
  for (std::size_t At = 0; At < Arguments.size(); ++At) {
    // Once OptionsEnded is set the argument itself is withheld here, so a file named -q is not
    // taken for the option.
    const std::string_view Option = Read.OptionsEnded ? "" : Arguments[At];
    std::string_view Problem;
    const char* Next = At + 1 < Arguments.size() ? Arguments[At + 1] : nullptr;
    if (const ReportOption Taken = TakeReportOption(Run, Option, Next, Problem); Taken != ReportOption::NotOne) {
      if (Taken == ReportOption::Bad) return UsageProblem(Checker, ErrorOutput, Problem);
      // Skips FORMAT: for --format json at 0, At becomes 1 here and 2 in the loop, so json never
      // reaches TakeCheckArgument.
      if (Taken == ReportOption::TakenWithNext) ++At;
      continue;
    }
    // Zero is an exit status too, so only a negative value means going on to the next argument.
    if (const int Status = TakeCheckArgument(Arguments[At], Read, CheckUsage, MoreHelp, Output, ErrorOutput);
        Status >= 0) {
      return Status;
    }
  }
  const bool Fix = Read.Doing != CheckArguments::Mode::Check;
  const bool Diff = Read.Doing == CheckArguments::Mode::Diff;
  if (Diff) {
    // Asked after the loop, because -q or --format may follow --diff.
    if (const std::string_view Refused = DiffRefusal(Run); !Refused.empty()) {
      return UsageProblem(Checker, ErrorOutput, Refused);
    }
  }
  // With --diff, standard output holds the diff alone, so that patch takes
  // it: the notes and the findings go to standard error.
  const NativeHandle ReportHandle = Diff ? ErrorOutput : Output;
  BufferedOutput Report(ReportHandle);
  const bool Formatted = StartReport(Run, Report, ReportHandle);
  bool Stopped = false;
  // This goes through Arguments again for the file names, so the FORMAT after a bare --format has
  // to be told apart once more.
  const ToolStatus Worst = CheckEachFile(
      Arguments, Read, Report, ErrorOutput, [](const char* Argument) { return TakesNextArgument(Argument); },
      [&](const char* Path) {
        return Formatted ? ReportOn(Run, Path, Fix, Diff, Output, ErrorOutput, CheckBlock())
               : Fix     ? FixFile(Path, Report, Output, ErrorOutput, Diff, CheckBlock())
                         : CheckFile(Path, Report, ErrorOutput);
      },
      Stopped);
  // A stopped run gets neither the document's end nor this flush.
  if (Formatted && !Stopped) {
    FinishReport(Run);
    if (const int Error = Report.Flush(); Error != 0) return CannotWrite(Checker, ErrorOutput, "the report", Error);
  }
  return StatusOf(Worst);
}
