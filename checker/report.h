// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_REPORT_H
#define TARQUEL_CHECKER_REPORT_H

// tarquel-check's report in its other forms: coloured text, nothing at all
// (--quiet), one JSON document or one SARIF 2.1.0 log for all the files
// checked. The plain text report is check.h's PutFinding and PutSummary;
// the DOS program prints that one alone.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "checker/check.h"
#include "checker/fix_files.h"
#include "checker/report_run.h"
#include "system/output.h"
#include "tool/colour.h"
#include "tool/complaint.h"

enum class ReportFormat : std::uint8_t { Text, Json, Sarif };

struct ReportStyle {
  ReportFormat Format = ReportFormat::Text;
  ColourChoice Colour = ColourChoice::Auto;
  bool Quiet = false;
};

/// Reads Argument when it is --format=FORMAT (or --format FORMAT, Next
/// being FORMAT: TakenWithNext), --color[=WHEN] or -q (--quiet) into Style.
/// For a Bad one, Problem is what is wrong. Next is null after the last
/// argument.
[[nodiscard]] ReportOption ReadReportOption(std::string_view Argument, const char* Next, ReportStyle& Style,
                                            std::string_view& Problem);

/// The fixes --fix would make in one file, each a span of a line as it was
/// read and the bytes that take its place, from what FixEventFile tells.
/// A fix that overlaps an earlier one is not kept. Holds up to
/// MaxFixes fixes and FixTextRoom bytes of their text; later ones are not
/// kept.
class FixList final : public FindingSink {
 public:
  struct Fix {
    std::uint64_t Line = 0;
    std::uint64_t Column = 0;  // from 1, in the line as it was read
    std::uint32_t At = 0;      // Before, then After, in the text room
    std::uint16_t BeforeSize = 0;
    std::uint16_t AfterSize = 0;
  };
  static constexpr std::size_t MaxFixes = 512;
  static constexpr std::size_t FixTextRoom = std::size_t{32} * 1024;

  void Take(const Finding& Told) override;
  /// The fix whose span, in line Line, holds Column, or nullptr.
  [[nodiscard]] const Fix* At(std::uint64_t Line, std::uint64_t Column) const;
  [[nodiscard]] std::string_view Before(const Fix& Made) const { return {Text.data() + Made.At, Made.BeforeSize}; }
  [[nodiscard]] std::string_view After(const Fix& Made) const {
    return {Text.data() + Made.At + Made.BeforeSize, Made.AfterSize};
  }

 private:
  std::array<Fix, MaxFixes> Fixes{};
  std::size_t Count = 0;
  std::array<char, FixTextRoom> Text{};
  std::size_t Used = 0;
};

/// The report of one run, over all its files: each file's findings go to
/// it as a FindingSink between OpenFile and Summary.
class FormattedReport final : public FileReportSink {
 public:
  /// Colour says whether the text report is coloured.
  FormattedReport(TextWriter& Into, const ReportStyle& Chosen, bool Colour);

  /// Puts the document's start, before the first file.
  void Start();
  /// The findings that follow are of the file FilePath, with the fixes in
  /// FileFixes (none when it is null); both must outlive the file's report.
  void OpenFile(std::string_view FilePath, const FixList* FileFixes);
  void Take(const Finding& Found) override;
  /// Ends the file's report with its summary.
  void Summary(const CheckSummary& Summary) override;
  /// Puts the document's end, after the last file.
  void Finish();

 private:
  void OpenEntry();
  void PutJsonFinding(const Finding& Found, std::size_t Rule, const FixList::Fix* Fix);
  void PutSarifResult(const Finding& Found, std::size_t Rule, const FixList::Fix* Fix);

  TextWriter* Out;
  ReportStyle Style;
  bool Coloured;
  std::string_view Path;
  const FixList* Fixes = nullptr;
  bool EntryOpen = false;   // the file's JSON object has been started
  bool AnyEntry = false;    // a file's JSON object, or a SARIF result, has been put
  bool AnyFinding = false;  // the open file has a finding in the JSON
};

/// Checks the file Path as CheckFile does, into Report: a file of up to
/// half of Room is read whole first, so that each finding can carry the fix
/// --fix would make. Returns Good, Found or Trouble (the reason has gone to
/// ErrorOutput).
[[nodiscard]] ToolStatus ReportFile(const char* Path, FormattedReport& Report, NativeHandle ErrorOutput,
                                    std::span<char> Room);

#endif  // TARQUEL_CHECKER_REPORT_H
