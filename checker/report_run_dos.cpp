// SPDX-License-Identifier: MIT
// The DOS program has no report options: each is an unknown option, and the
// report is the plain text one.
#include "checker/report_run.h"

class ReportRun {};

namespace {

ReportRun TheRun;

}  // namespace

std::string_view ReportOptionsHelp() { return {}; }

ReportRun& NewReportRun() { return TheRun; }

ReportOption TakeReportOption(ReportRun& /*Run*/, std::string_view /*Argument*/, const char* /*Next*/,
                              std::string_view& /*Problem*/) {
  return ReportOption::NotOne;
}

bool TakesNextArgument(std::string_view /*Argument*/) { return false; }

std::string_view DiffRefusal(const ReportRun& /*Run*/) { return {}; }

bool StartReport(ReportRun& /*Run*/, BufferedOutput& /*Report*/, NativeHandle /*Handle*/) { return false; }

ToolStatus ReportOn(ReportRun& /*Run*/, const char* /*Path*/, bool /*Fix*/, bool /*Diff*/, NativeHandle /*DiffOutput*/,
                    NativeHandle /*ErrorOutput*/, std::span<char> /*Room*/) {
  return ToolStatus::Trouble;
}

void FinishReport(ReportRun& /*Run*/) {}
