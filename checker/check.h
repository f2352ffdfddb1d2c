// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_CHECK_H
#define TARQUEL_CHECKER_CHECK_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/event_reader.h"
#include "schedule/event_table.h"
#include "system/file.h"

// tarquel-check: reads an event file with the compiler's own reader and line
// parser and reports every fault and trap in it at once, one diagnostic per
// line, FILE:LINE:COLUMN: error|warning|note: TEXT.

enum class Severity : std::uint8_t { Error, Warning, Note };

/// One finding. Line counts lines as the reader cuts them, Column is the
/// byte column of the word concerned, both from 1; both are 0 for a finding
/// about a file that holds no byte at all.
struct Diagnostic {
  std::uint64_t Line;
  std::uint64_t Column;
  Severity Level;
  std::string Text;  // raw bytes; FormatDiagnostic makes them visible
};

/// What checking one event file found.
struct CheckReport {
  std::vector<Diagnostic> Diagnostics;  // in line order
  EventTable Table{};                   // the accepted events in their slots
  std::size_t Events = 0;               // event lines accepted
  std::size_t Errors = 0;               // event lines the compiler rejects
  std::size_t Warnings = 0;
  // The fault the compiler stops at, when Errors > 0:
  std::size_t FirstFaultSlot = 0;    // the slot its line takes, 1 to 10
  std::uint64_t FirstFaultLine = 0;  // its line number
  std::string FirstFaultMessage;     // the compiler's message, as it prints it
  std::size_t FirstFaultIndex = 0;   // its error in Diagnostics
};

/// Checks one event file fed to it block by block, in blocks of any size.
class EventFileCheck final : LineObserver {
 public:
  EventFileCheck();
  EventFileCheck(const EventFileCheck&) = delete;
  EventFileCheck& operator=(const EventFileCheck&) = delete;
  EventFileCheck(EventFileCheck&&) = delete;
  EventFileCheck& operator=(EventFileCheck&&) = delete;
  ~EventFileCheck() = default;

  /// Takes the next Block of the file. The bytes after a Ctrl-Z are only
  /// counted.
  void Feed(std::string_view Block);

  /// Ends the file and returns the report; the check is spent then.
  [[nodiscard]] CheckReport Finish();

 private:
  void SeeLine(const CutLine& Line) override;
  void JudgeEvent(const CutLine& Line);
  void Add(const CutLine& Line, std::uint64_t Column, Severity Level, std::string Text);

  CheckReport Report;
  EventReader Reader;
  std::uint64_t BytesFed = 0;
  std::uint64_t CtrlZOffset = 0;  // where the Ctrl-Z that ended the file stands
  std::uint64_t CtrlZLine = 0;    // its line, or 0 when no Ctrl-Z ended the file
  std::uint64_t CtrlZColumn = 0;
  bool AnyEventLine = false;
};

/// Checks the whole file Bytes.
[[nodiscard]] CheckReport CheckEventBytes(std::string_view Bytes);

/// Bytes with every byte that is not printable ASCII written out: a tab as
/// \t, any other as \x and two upper-case hexadecimal digits.
[[nodiscard]] std::string Visible(std::string_view Bytes);

/// "FILE:LINE:COLUMN: error: TEXT" and a line end, or "FILE: warning: TEXT"
/// for a finding without a place, with FileName and Text made visible.
[[nodiscard]] std::string FormatDiagnostic(std::string_view FileName, const Diagnostic& Finding);

/// "FILE: 4 events, 1 error, 2 warnings" and a line end.
[[nodiscard]] std::string FormatSummary(std::string_view FileName, const CheckReport& Report);

/// Runs tarquel-check with Arguments (after the program name): checks each
/// named event file, writing its findings and its summary line to Output,
/// and a one-line reason to ErrorOutput for a file that cannot be read.
/// Returns the exit status: 0 when tarquel would compile every file, 1 when
/// it would reject any, 2 for a faulty command line or a file that cannot
/// be read.
[[nodiscard]] int RunCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput);

#endif  // TARQUEL_CHECKER_CHECK_H
