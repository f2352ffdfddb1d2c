// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_FIX_FILES_H
#define TARQUEL_CHECKER_FIX_FILES_H

// tarquel-check --fix and --diff on files, and what they share with the
// plain check: the program's name in complaints and the report's writer.

#include <span>
#include <string_view>

#include "checker/check.h"
#include "system/output.h"
#include "tool/tool_options.h"

inline constexpr ToolProgram Checker = {"tarquel-check", Visibility::Ascii, ToolStatus::Trouble};

using OutputText = WriterOnto<BufferedOutput>;

/// Where a file's findings and summary go in place of the printed report.
class FileReportSink : public FindingSink {
 public:
  virtual void Summary(const CheckSummary& Summary) = 0;

 protected:
  FileReportSink() = default;
  ~FileReportSink() = default;
  FileReportSink(const FileReportSink&) = default;
  FileReportSink& operator=(const FileReportSink&) = default;
};

/// Tells ErrorOutput that the event file Path cannot be opened, for the
/// system's Error; returns Trouble.
ToolStatus CannotOpen(const char* Path, NativeHandle ErrorOutput, int Error);

/// Puts the unified diff from Old to New, both named Path, with three
/// lines of context. The fixer keeps the lines; where their number changes
/// (UTF-16 made 8-bit), the whole file is one hunk. Each line ends as the
/// report's lines do, whatever its own end; a pair of lines that differ in
/// their ends alone says which each has.
void PutDiff(TextWriter& Out, std::string_view Path, std::string_view Old, std::string_view New);

/// Fixes the file Path (see FixEventFile) in Room, which holds the file and
/// its fixed form, printing each change and then the findings of the fixed
/// bytes to Report, and with Diff the changes as a unified diff. Without
/// Diff a file that changes is replaced as the schedule is; one that would
/// not change is not written. Returns the fixed file's status, or Trouble
/// (the reason has gone to ErrorOutput). With Into, the findings and the
/// summary go there in place of Report.
[[nodiscard]] ToolStatus FixFile(const char* Path, BufferedOutput& Report, NativeHandle ErrorOutput, bool Diff,
                                 std::span<char> Room, FileReportSink* Into = nullptr);

#endif  // TARQUEL_CHECKER_FIX_FILES_H
