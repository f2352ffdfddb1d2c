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
/// lines of context, as patch applies it: each line as it stands, its own
/// line end (CR LF, LF or a lone CR within it) included. The fixer keeps the
/// lines; where their number changes, the whole file is one hunk. Old in
/// UTF-16 made 8-bit in New shows its lines as the text they hold.
void PutDiff(TextWriter& Out, std::string_view Path, std::string_view Old, std::string_view New);

/// Fixes the file Path (see FixEventFile) in Room, which holds the file and
/// its fixed form. Without Diff a file that changes is replaced as the
/// schedule is, and one that would not change is not written; with Diff the
/// changes go to DiffOutput as a unified diff, its bytes as they stand, and
/// nothing is written. Then each change made and the findings of the fixed
/// bytes go to Report: a change that could not be written is not told.
/// Returns the fixed file's status, or Trouble (the reason has gone to
/// ErrorOutput).
[[nodiscard]] ToolStatus FixFile(const char* Path, BufferedOutput& Report, NativeHandle DiffOutput,
                                 NativeHandle ErrorOutput, bool Diff, std::span<char> Room);

/// As FixFile, the notes of the changes, the findings of the fixed bytes and
/// the summary going to Into.
[[nodiscard]] ToolStatus FixFile(const char* Path, BufferedOutput& Report, NativeHandle DiffOutput,
                                 NativeHandle ErrorOutput, bool Diff, std::span<char> Room, FileReportSink& Into);

#endif  // TARQUEL_CHECKER_FIX_FILES_H
