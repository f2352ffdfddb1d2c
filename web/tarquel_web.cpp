// SPDX-License-Identifier: MIT
// The page's entry points into the checker, the compiler's core and the
// viewer's core, as C functions over raw bytes: every text goes in and comes
// out as a pointer and a length, never as a NUL-ended string, since a line
// may hold any byte. Each call keeps its results until the next call of the
// same kind; the page copies them out at once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "checker/check.h"
#include "schedule/event_compile.h"
#include "schedule/schedule_codec.h"
#include "schedule/transcript.h"
#include "text/text_out.h"
#include "text/visible.h"
#include "viewer/schedule_view.h"

namespace {

/// One finding as the page reads it: five numbers, as doubles so that any
/// line number fits.
constexpr std::size_t FindingFields = 5;  // line, column, level, text start, text size

/// A TextWriter that appends to a string.
class StringText final : public TextWriter {
 public:
  explicit StringText(std::string& Into) : Text(&Into) {}
  void Put(std::string_view Piece) override { Text->append(Piece); }

 private:
  std::string* Text;
};

struct CheckResults {
  std::string Report;              // exactly what tarquel-check prints for the file
  std::vector<double> Findings;    // FindingFields numbers per finding, in report order
  std::string Texts;               // the findings' texts made visible, one after another
  std::array<double, 5> Counts{};  // events, errors, warnings, first fault line, its slot
  ScheduleBytes Table{};           // the accepted events in their slots
};

/// Takes each finding into the report, as tarquel-check prints it, and into
/// the findings as data.
class Collector final : public FindingSink {
 public:
  Collector(CheckResults& Into, std::string_view Name) : Results(&Into), FileName(Name) {}
  void Take(const Finding& Found) override {
    PutFinding(ReportOut, FileName, Found);
    const std::size_t Start = Results->Texts.size();
    PutVisible(TextsOut, Found.Text, Visibility::Ascii);
    const std::array<double, FindingFields> Fields = {
        static_cast<double>(Found.Line), static_cast<double>(Found.Column), static_cast<double>(Found.Level),
        static_cast<double>(Start), static_cast<double>(Results->Texts.size() - Start)};
    Results->Findings.insert(Results->Findings.end(), Fields.begin(), Fields.end());
  }

 private:
  CheckResults* Results;
  std::string_view FileName;
  StringText ReportOut{Results->Report};
  StringText TextsOut{Results->Texts};
};

struct CompileResults {
  ScheduleBytes Schedule{};  // the 40 bytes tarquel writes
  std::string Fault;         // or the "Error: " line it prints instead
};

CheckResults Checked;
CompileResults Compiled;
std::string Shown;

}  // namespace

extern "C" {

/// Room for Size bytes that the page fills before a call; freed with
/// tarquel_free.
void* tarquel_alloc(std::size_t Size) { return new char[Size == 0 ? 1 : Size]; }
void tarquel_free(void* Room) { delete[] static_cast<char*>(Room); }

/// Checks the Size bytes at Bytes as the event file named by the NameSize
/// bytes at Name. Returns the number of findings.
std::size_t tarquel_check(const char* Name, std::size_t NameSize, const char* Bytes, std::size_t Size) {
  const std::string_view FileName(Name, NameSize);
  Checked = {};
  Collector Findings(Checked, FileName);
  EventFileCheck Check(Findings);
  Check.Feed({Bytes, Size});
  const CheckSummary Summary = Check.Finish();
  StringText Report(Checked.Report);
  PutSummary(Report, FileName, Summary);
  Checked.Counts = {static_cast<double>(Summary.Events), static_cast<double>(Summary.Errors),
                    static_cast<double>(Summary.Warnings), static_cast<double>(Summary.FirstFaultLine),
                    static_cast<double>(Summary.FirstFaultSlot)};
  Checked.Table = EncodeEventTable(Summary.Table);
  return Checked.Findings.size() / FindingFields;
}

const char* tarquel_report() { return Checked.Report.data(); }
std::size_t tarquel_report_size() { return Checked.Report.size(); }
const double* tarquel_findings() { return Checked.Findings.data(); }
const char* tarquel_texts() { return Checked.Texts.data(); }
std::size_t tarquel_texts_size() { return Checked.Texts.size(); }
const double* tarquel_counts() { return Checked.Counts.data(); }
const std::uint8_t* tarquel_table() { return Checked.Table.data(); }

/// Compiles the Size bytes at Bytes as tarquel compiles its event file.
/// Returns 0 when it would write the schedule (tarquel_schedule, 40 bytes),
/// or 255 when it would stop with its error line (tarquel_fault).
int tarquel_compile(const char* Bytes, std::size_t Size) {
  constexpr int StoppedStatus = 255;
  Compiled = {};
  EventCompiler Compiler;
  Compiler.Feed({Bytes, Size});
  const CompiledEvents Result = Compiler.Finish();
  if (Result.Faulty) {
    Compiled.Fault = std::string(ErrorPrefix) + std::string(Result.Message.View());
    return StoppedStatus;
  }
  Compiled.Schedule = EncodeEventTable(Result.Table);
  return 0;
}

const std::uint8_t* tarquel_schedule() { return Compiled.Schedule.data(); }
const char* tarquel_fault() { return Compiled.Fault.data(); }
std::size_t tarquel_fault_size() { return Compiled.Fault.size(); }

/// Shows the Size bytes at Bytes as tarquel-show shows the schedule file
/// named by the NameSize bytes at Name: returns its exit status, and in
/// tarquel_shown the table it prints, or its one-line error.
int tarquel_show(const char* Name, std::size_t NameSize, const char* Bytes, std::size_t Size) {
  Shown.clear();
  StringText Out(Shown);
  return ShowScheduleBytes(Out, Out, {Name, NameSize}, {Bytes, Size});
}

const char* tarquel_shown() { return Shown.data(); }
std::size_t tarquel_shown_size() { return Shown.size(); }

}  // extern "C"
