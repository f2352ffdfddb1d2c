// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_REPORT_RUN_H
#define TARQUEL_CHECKER_REPORT_RUN_H

// What tarquel-check's run (run_check.cpp) asks of the report's other forms
// (report.h), on Linux and Windows; the DOS program links none of them.

#include <cstdint>
#include <span>
#include <string_view>

#include "checker/fix_files.h"
#include "system/file.h"
#include "system/output.h"
#include "tool/complaint.h"

/// The report options read so far and, once started, the report they chose.
class ReportRun;

/// What TakeReportOption made of an argument.
enum class ReportOption : std::uint8_t { NotOne, Taken, TakenWithNext, Bad };

/// The one run's report, its options all unset.
[[nodiscard]] ReportRun& NewReportRun();

/// Reads Argument when it is --format=FORMAT (or --format FORMAT, Next being
/// FORMAT: TakenWithNext), --color[=WHEN] or -q (--quiet) into Run. For a
/// Bad one, Problem is what is wrong. Next is null after the last argument.
[[nodiscard]] ReportOption TakeReportOption(ReportRun& Run, std::string_view Argument, const char* Next,
                                            std::string_view& Problem);

/// Whether Argument is a report option that takes the next argument.
[[nodiscard]] bool TakesNextArgument(std::string_view Argument);

/// What keeps Run's options from going with --diff, or an empty text.
[[nodiscard]] std::string_view DiffRefusal(const ReportRun& Run);

/// Starts Run's report on Report, which writes to Handle. Returns false
/// when it is the plain text report, which the caller prints.
[[nodiscard]] bool StartReport(ReportRun& Run, BufferedOutput& Report, NativeHandle Handle);

/// Reports the file Path in Run's report: checked, or fixed as FixFile
/// fixes it with Diff (the diff to DiffOutput). Returns the file's status.
[[nodiscard]] ToolStatus ReportOn(ReportRun& Run, const char* Path, bool Fix, bool Diff, NativeHandle DiffOutput,
                                  NativeHandle ErrorOutput, std::span<char> Room);

/// Ends Run's report, after the last file.
void FinishReport(ReportRun& Run);

#endif  // TARQUEL_CHECKER_REPORT_RUN_H
