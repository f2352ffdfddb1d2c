// SPDX-License-Identifier: MIT
// The report options and their report, for the Linux and Windows programs.
#include "checker/report_run.h"

#include <optional>

#include "checker/report.h"
#include "tool/colour.h"

// Keeps one run's options and report in a single static object that the functions below work on in
// turn. NewReportRun empties it, TakeReportOption fills Style, and StartReport builds the writer
// and the report that ReportOn and FinishReport then use. When StartReport returns false, neither
// is built and the caller prints the findings itself.
class ReportRun {
 public:
  ReportStyle Style;
  BufferedOutput* Report = nullptr;
  std::optional<OutputText> Text;
  std::optional<FormattedReport> Formatted;
};

namespace {

ReportRun TheRun;

}  // namespace

ReportRun& NewReportRun() {
  // Formatted writes through Text, so it is destroyed first.
  TheRun.Formatted.reset();
  TheRun.Text.reset();
  TheRun.Report = nullptr;
  TheRun.Style = {};
  return TheRun;
}

ReportOption TakeReportOption(ReportRun& Run, std::string_view Argument, const char* Next, std::string_view& Problem) {
  return ReadReportOption(Argument, Next, Run.Style, Problem);
}

bool TakesNextArgument(std::string_view Argument) { return Argument == "--format"; }

std::string_view DiffRefusal(const ReportRun& Run) {
  if (Run.Style.Format != ReportFormat::Text) return "--diff prints a diff, not a JSON or SARIF report";
  if (Run.Style.Quiet) return "--diff and -q do not go together";
  return {};
}

bool StartReport(ReportRun& Run, BufferedOutput& Report, NativeHandle Handle) {
  const ReportStyle& Style = Run.Style;
  // UseColour is asked only for text that is not quiet: --format=json with --color=always gives
  // Colour false and still goes through FormattedReport.
  const bool Colour = Style.Format == ReportFormat::Text && !Style.Quiet && UseColour(Style.Colour, Handle);
  // The plain text report is printed as the DOS program prints it; every
  // other form goes through FormattedReport.
  if (Style.Format == ReportFormat::Text && !Style.Quiet && !Colour) return false;
  // Only the address is kept, so Report must outlive the last ReportOn and FinishReport.
  Run.Report = &Report;
  Run.Text.emplace(Report);
  Run.Formatted.emplace(*Run.Text, Style, Colour);
  Run.Formatted->Start();
  return true;
}

ToolStatus ReportOn(ReportRun& Run, const char* Path, bool Fix, bool Diff, NativeHandle DiffOutput,
                    NativeHandle ErrorOutput, std::span<char> Room) {
  // Formatted holds a value only after StartReport has returned true.
  FormattedReport& Formatted = *Run.Formatted;
  Formatted.OpenFile(Path, nullptr);
  if (!Fix) return ReportFile(Path, Formatted, ErrorOutput, Room);
  return FixFile(Path, *Run.Report, DiffOutput, ErrorOutput, Diff, Room, Formatted);
}

void FinishReport(ReportRun& Run) {
  if (Run.Formatted) Run.Formatted->Finish();
}
