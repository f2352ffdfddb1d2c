// SPDX-License-Identifier: MIT
// The page's entry points into the checker, the compiler's core and the
// viewer's core, as C functions over raw bytes: every text goes in and comes
// out as a pointer and a length, never as a NUL-ended string, since a line
// may hold any byte. Results stay until the next call of the same kind; the
// page copies out what it keeps.
//
// The event file the page shows lives here, as the document: the page fills
// it, splices edits into it and asks for its lines, so that a file of any
// size is held once, and the lines are cut by the compiler's own cutter.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "checker/check.h"
#include "checker/fix.h"
#include "schedule/event_compile.h"
#include "schedule/file_names.h"
#include "schedule/line_cutter.h"
#include "schedule/schedule_codec.h"
#include "schedule/transcript.h"
#include "text/text_out.h"
#include "text/visible.h"
#include "viewer/schedule_view.h"

namespace {

/// A TextWriter that appends to a string.
class StringText final : public TextWriter {
 public:
  explicit StringText(std::string& Into) : Text(&Into) {}
  void Put(std::string_view Piece) override { Text->append(Piece); }

 private:
  std::string* Text;
};

// ---- The document and its lines ----

/// The event file as the page holds it: its bytes, and where every
/// LineStep-th line starts, so that any line is found by cutting fewer than
/// LineStep lines.
struct Document {
  static constexpr std::size_t LineStep = 256;
  std::vector<char> Bytes;
  std::vector<std::size_t> Marks;  // the start of line k * LineStep, from 0
  std::uint64_t Lines = 0;
};

/// One line as the editor shows it: a line as the reader cuts it, save that
/// a Ctrl-Z, which ends the file for tarquel, is kept inside the line that
/// goes on after it, so that the editor shows every byte of the file.
struct EditorLine {
  std::size_t Start;      // its first byte
  std::size_t Length;     // its bytes before its line end
  std::size_t EndLength;  // its line end: 0 (the end of the file), 1 (CR or LF) or 2 (CR LF)
};

/// Who is told of each line: Call(Context, Line) returns false to stop.
struct LineVisit {
  void* Context;
  bool (*Call)(void* Context, const EditorLine& Line);
  bool operator()(const EditorLine& Line) const { return Call(Context, Line); }
};

/// Cuts editor lines for ForEachLine: the reader's lines, a part ended by
/// a Ctrl-Z joined to what follows it.
struct LineJoiner {
  static constexpr bool SeesEveryLine = true;
  std::string_view Bytes;
  std::size_t Base;           // where the cutter's offsets start in Bytes
  std::size_t PartStart = 0;  // where the editor line being built starts
  bool InLine = false;        // a Ctrl-Z ended a part of it
  bool Stopped = false;
  LineVisit Visit;
  std::size_t Next;  // where the next part starts
  bool TakeLine(const CutLine& Line) {
    const std::size_t Start = Base + static_cast<std::size_t>(Line.Offset);
    if (!InLine) PartStart = Start;
    const std::size_t ContentEnd = Start + static_cast<std::size_t>(Line.Length);
    if (Line.End == LineEnd::CtrlZ) {
      InLine = true;  // the line goes on after the Ctrl-Z
      Next = ContentEnd + 1;
      return true;
    }
    InLine = false;
    std::size_t EndLength = Line.End == LineEnd::EndOfFile ? 0 : 1;
    if (Line.End == LineEnd::CarriageReturn && ContentEnd + 1 < Bytes.size() && Bytes[ContentEnd + 1] == '\n') {
      EndLength = 2;
    }
    Next = ContentEnd + EndLength;
    if (!Visit(EditorLine{PartStart, ContentEnd - PartStart, EndLength})) Stopped = true;
    return !Stopped;
  }
};

/// Tells Visit of each line of Bytes from From, which starts a line, to the
/// end of Bytes or until Visit returns false. One cutter for every caller.
void ForEachLine(std::string_view Bytes, std::size_t From, LineVisit Visit) {
  LineJoiner Take{.Bytes = Bytes, .Base = From, .Visit = Visit, .Next = From};
  while (Take.Base < Bytes.size() || Take.InLine) {
    LineCutter Cutter;
    CutLines(Cutter, Bytes.substr(Take.Base), Take);
    if (Take.Stopped) return;
    FinishLines(Cutter, Take);
    if (Take.Stopped || !Take.InLine) return;
    // A Ctrl-Z ended the cut: cut on after it, in the same editor line.
    Take.Base = Take.Next;
    if (Take.Base == Bytes.size()) {
      Visit(EditorLine{Take.PartStart, Take.Base - Take.PartStart, 0});
      return;
    }
  }
}

/// ForEachLine with a callable Visit(const EditorLine&) -> bool.
template <typename Visitor>
void ForEachLine(std::string_view Bytes, std::size_t From, Visitor&& Visit) {
  ForEachLine(Bytes, From, LineVisit{&Visit, [](void* Context, const EditorLine& Line) {
                                       return (*static_cast<std::remove_reference_t<Visitor>*>(Context))(Line);
                                     }});
}

std::string_view View(const Document& Doc) { return {Doc.Bytes.data(), Doc.Bytes.size()}; }

/// Marks the lines again from the mark before the byte From on.
void MarkLines(Document& Doc, std::size_t From) {
  std::size_t Mark = 0;
  while (Mark + 1 < Doc.Marks.size() && Doc.Marks[Mark + 1] < From) ++Mark;
  Doc.Marks.resize(Mark + 1);
  if (Doc.Marks.empty()) Doc.Marks.push_back(0);
  std::uint64_t Line = Mark * Document::LineStep;
  ForEachLine(View(Doc), Doc.Marks.back(), [&Doc, &Line](const EditorLine& Found) {
    if (Line % Document::LineStep == 0 && Line / Document::LineStep >= Doc.Marks.size()) {
      Doc.Marks.push_back(Found.Start);
    }
    ++Line;
    return true;
  });
  Doc.Lines = Line;
}

// ---- Checking ----

/// The page shows the report and the findings up to this many bytes of the
/// report; the rest is counted, and made again in full for a download.
struct CheckRun {
  std::string Name;
  std::uint64_t Keep = 0;  // report bytes kept: whole lines, while they fit
  bool KeepFindings = false;
  bool Cut = false;               // a line did not fit; none after it is kept
  std::string Report;             // the report's first lines (or the part not yet taken)
  std::uint64_t ReportBytes = 0;  // the whole report's bytes, kept or not
  std::uint64_t ReportLines = 0;
  std::vector<double> Findings;               // FindingFields numbers per kept finding, in report order
  std::string Texts;                          // the kept findings' texts made visible, one after another
  std::string Summary;                        // the report's last line
  std::array<double, 5> Counts{};             // events, errors, warnings, first fault line, its slot
  std::array<double, 3 * MaxEvents> Slots{};  // minutes, errorlevel, 1 when filled, per slot
  std::string Line;                           // the report line being made
};

/// One finding as the page reads it: five numbers, as doubles so that any
/// line number fits.
constexpr std::size_t FindingFields = 5;  // line, column, level, text start, text size

/// Keeps the report line just made while the kept part has room.
bool KeepLine(CheckRun& Run) {
  Run.ReportBytes += Run.Line.size();
  ++Run.ReportLines;
  if (!Run.Cut && Run.Report.size() + Run.Line.size() <= Run.Keep) {
    Run.Report.append(Run.Line);
    return true;
  }
  Run.Cut = true;
  return false;
}

/// Takes each finding into the report, as tarquel-check prints it, and into
/// the findings as data.
class Collector final : public FindingSink {
 public:
  explicit Collector(CheckRun& Into) : Run(&Into) {}
  void Take(const Finding& Found) override {
    Run->Line.clear();
    StringText Line(Run->Line);
    PutFinding(Line, Run->Name, Found);
    if (!KeepLine(*Run) || !Run->KeepFindings) return;
    const std::size_t Start = Run->Texts.size();
    StringText Texts(Run->Texts);
    PutVisible(Texts, Found.Text, Visibility::Ascii);
    const std::array<double, FindingFields> Fields = {
        static_cast<double>(Found.Line), static_cast<double>(Found.Column), static_cast<double>(Found.Level),
        static_cast<double>(Start), static_cast<double>(Run->Texts.size() - Start)};
    Run->Findings.insert(Run->Findings.end(), Fields.begin(), Fields.end());
  }

 private:
  CheckRun* Run;
};

/// A check under way, fed block by block between the page's other work.
struct CheckSession {
  CheckRun Run;
  Collector Findings{Run};
  EventFileCheck Check{Findings};
};

struct CompileResults {
  ScheduleBytes Schedule{};  // the 40 bytes tarquel writes
  std::string Fault;         // or the "Error: " line it prints instead
  std::string VisibleFault;  // that line as the report shows bytes
};

// ---- Fixing ----

/// The most bytes tarquel-check --fix takes, as the file and once fixed.
constexpr std::size_t LargestFix = 65535;

/// Counts what is put, and keeps it in Into when there is one.
class FixedBytes final : public TextWriter {
 public:
  explicit FixedBytes(std::vector<char>* Into) : Bytes(Into) {}
  void Put(std::string_view Piece) override {
    Size += Piece.size();
    if (Bytes != nullptr && Size <= LargestFix) Bytes->insert(Bytes->end(), Piece.begin(), Piece.end());
  }
  std::size_t Size = 0;

 private:
  std::vector<char>* Bytes;
};

/// Takes each change into Notes as tarquel-check --fix prints it, when
/// there are Notes.
class FixNoteLines final : public FindingSink {
 public:
  FixNoteLines(std::string* Into, std::string_view FileName) : Notes(Into), Name(FileName) {}
  void Take(const Finding& Found) override {
    if (Notes == nullptr) return;
    StringText Out(*Notes);
    PutFinding(Out, Name, Found);
  }

 private:
  std::string* Notes;
  std::string_view Name;
};

// Two checks can be under way: the page's (0) and a report's download (1).
constexpr std::size_t Sessions = 2;
std::array<std::unique_ptr<CheckSession>, Sessions> Checks;
Document Doc;
std::vector<double> LinesFound;  // Start, Length, EndLength per line asked for
CompileResults Compiled;
std::string Shown;
ShortText PrefixFile;
std::string FixNotes;

CheckSession& SessionAt(int Slot) { return *Checks.at(static_cast<std::size_t>(Slot)); }

}  // namespace

extern "C" {

/// Room for Size bytes that the page fills before a call; freed with
/// tarquel_free.
void* tarquel_alloc(std::size_t Size) { return new char[Size == 0 ? 1 : Size]; }
void tarquel_free(void* Room) { delete[] static_cast<char*>(Room); }

// ---- The document ----

/// Makes the document Size bytes long and returns where the page is to put
/// them; call tarquel_doc_marked once they stand there. Returns null, the
/// document empty, when the module's memory cannot grow to hold them.
char* tarquel_doc_reset(std::size_t Size) {
  std::vector<char>().swap(Doc.Bytes);  // the old file's room given back
  Doc.Marks.clear();
  Doc.Lines = 0;
  // Room for edits, so that a 100 MiB file is not copied on the first key.
  const std::size_t Room = Size + std::max<std::size_t>(65536, Size / 32);
  // Asked of malloc first, which says no where a vector's new would abort.
  void* Trial = Room < Size ? nullptr : std::malloc(Room);
  if (Trial == nullptr) return nullptr;
  std::free(Trial);
  Doc.Bytes.reserve(Room);
  Doc.Bytes.resize(Size);
  return Doc.Bytes.data();
}

/// Cuts the document into lines again; returns how many it has.
double tarquel_doc_marked() {
  MarkLines(Doc, 0);
  return static_cast<double>(Doc.Lines);
}

char* tarquel_doc() { return Doc.Bytes.data(); }
double tarquel_doc_size() { return static_cast<double>(Doc.Bytes.size()); }
double tarquel_doc_lines() { return static_cast<double>(Doc.Lines); }

/// Replaces the bytes [From, To) of the document with NewSize bytes, which
/// the page then puts at the pointer returned, and cuts the lines again
/// from there once the page calls tarquel_doc_marked_from(From).
char* tarquel_doc_splice(double From, double To, double NewSize) {
  const auto First = static_cast<std::ptrdiff_t>(From);
  const auto Last = static_cast<std::ptrdiff_t>(To);
  const auto Size = static_cast<std::size_t>(NewSize);
  auto& Bytes = Doc.Bytes;
  const std::size_t Grown = Bytes.size() - static_cast<std::size_t>(Last - First) + Size;
  if (Grown > Bytes.capacity()) Bytes.reserve(Grown + Grown / 32);
  Bytes.erase(Bytes.begin() + First, Bytes.begin() + Last);
  Bytes.insert(Bytes.begin() + First, Size, '\0');
  return Bytes.data() + First;
}

double tarquel_doc_marked_from(double From) {
  MarkLines(Doc, static_cast<std::size_t>(From));
  return static_cast<double>(Doc.Lines);
}

/// Finds Count lines of the document from line First (from 0); returns how
/// many there are, with Start, Length and EndLength for each in
/// tarquel_lines_found.
std::size_t tarquel_lines(double First, std::size_t Count) {
  LinesFound.clear();
  const auto Wanted = static_cast<std::uint64_t>(First);
  if (Count == 0 || Wanted >= Doc.Lines) return 0;
  const auto Mark = static_cast<std::size_t>(Wanted / Document::LineStep);
  std::uint64_t Line = Mark * Document::LineStep;
  ForEachLine(View(Doc), Doc.Marks[Mark], [&](const EditorLine& Found) {
    if (Line++ < Wanted) return true;
    LinesFound.insert(LinesFound.end(), {static_cast<double>(Found.Start), static_cast<double>(Found.Length),
                                         static_cast<double>(Found.EndLength)});
    return LinesFound.size() < 3 * Count;
  });
  return LinesFound.size() / 3;
}

const double* tarquel_lines_found() { return LinesFound.data(); }

// ---- Checking ----

/// Starts a check of the document as the event file named by the NameSize
/// bytes at Name, in Slot (0 or 1): the report is kept while it fits in
/// Keep bytes, and the findings with it when KeepFindings is not 0.
void tarquel_check_begin(int Slot, const char* Name, std::size_t NameSize, double Keep, int KeepFindings) {
  auto& Session = Checks.at(static_cast<std::size_t>(Slot));
  Session = std::make_unique<CheckSession>();
  Session->Run.Name.assign(Name, NameSize);
  Session->Run.Keep = static_cast<std::uint64_t>(Keep);
  Session->Run.KeepFindings = KeepFindings != 0;
}

/// Checks the next Size bytes of the document, from From.
void tarquel_check_feed(int Slot, double From, double Size) {
  SessionAt(Slot).Check.Feed(View(Doc).substr(static_cast<std::size_t>(From), static_cast<std::size_t>(Size)));
}

/// Ends the check; returns the number of findings kept.
std::size_t tarquel_check_finish(int Slot) {
  CheckRun& Run = SessionAt(Slot).Run;
  const CheckSummary Summary = SessionAt(Slot).Check.Finish();
  Run.Line.clear();
  StringText Line(Run.Line);
  PutSummary(Line, Run.Name, Summary);
  Run.Summary = Run.Line;
  KeepLine(Run);
  Run.Counts = {static_cast<double>(Summary.Events), static_cast<double>(Summary.Errors),
                static_cast<double>(Summary.Warnings), static_cast<double>(Summary.FirstFaultLine),
                static_cast<double>(Summary.FirstFaultSlot)};
  for (std::size_t Index = 0; Index < MaxEvents; ++Index) {
    const EventSlot& Event = Summary.Table.at(Index);
    Run.Slots.at(3 * Index) = Event.Minutes;
    Run.Slots.at(3 * Index + 1) = Event.ErrorLevel;
    Run.Slots.at(3 * Index + 2) = Event.State == FilledState ? 1 : 0;
  }
  return Run.Findings.size() / FindingFields;
}

/// The report's kept part, or what was made since the last
/// tarquel_report_taken.
const char* tarquel_report(int Slot) { return SessionAt(Slot).Run.Report.data(); }
std::size_t tarquel_report_size(int Slot) { return SessionAt(Slot).Run.Report.size(); }
void tarquel_report_taken(int Slot) { SessionAt(Slot).Run.Report.clear(); }
/// The whole report's bytes and lines, kept or not.
double tarquel_report_bytes(int Slot) { return static_cast<double>(SessionAt(Slot).Run.ReportBytes); }
double tarquel_report_lines(int Slot) { return static_cast<double>(SessionAt(Slot).Run.ReportLines); }
const double* tarquel_findings(int Slot) { return SessionAt(Slot).Run.Findings.data(); }
const char* tarquel_texts(int Slot) { return SessionAt(Slot).Run.Texts.data(); }
std::size_t tarquel_texts_size(int Slot) { return SessionAt(Slot).Run.Texts.size(); }
const char* tarquel_summary(int Slot) { return SessionAt(Slot).Run.Summary.data(); }
std::size_t tarquel_summary_size(int Slot) { return SessionAt(Slot).Run.Summary.size(); }
const double* tarquel_counts(int Slot) { return SessionAt(Slot).Run.Counts.data(); }
const double* tarquel_slots(int Slot) { return SessionAt(Slot).Run.Slots.data(); }

// ---- Fixing ----

/// Fixes the document as tarquel-check --fix fixes the event file named by
/// the NameSize bytes at Name, with the same fixer: with Apply not 0 the
/// document becomes the fixed bytes and tarquel_fix_notes holds the changes
/// as it prints them; with Apply 0 the fixes are only counted. Returns the
/// number of changes, or -1 (and nothing changed) when the document or its
/// fixed form is larger than tarquel_fix_limit bytes, as tarquel-check
/// --fix refuses such a file.
double tarquel_fix(const char* Name, std::size_t NameSize, int Apply) {
  FixNotes.clear();
  if (Doc.Bytes.size() > LargestFix) return -1;
  std::vector<char> Bytes;
  std::string Notes;
  FixedBytes Fixed(Apply != 0 ? &Bytes : nullptr);
  FixNoteLines Changes(Apply != 0 ? &Notes : nullptr, {Name, NameSize});
  const std::size_t Made = FixEventFile(View(Doc), Fixed, Changes);
  if (Fixed.Size > LargestFix) return -1;
  if (Apply != 0) {
    FixNotes.swap(Notes);
    if (!std::equal(Bytes.begin(), Bytes.end(), Doc.Bytes.begin(), Doc.Bytes.end())) {
      Doc.Bytes.swap(Bytes);
      MarkLines(Doc, 0);
    }
  }
  return static_cast<double>(Made);
}

const char* tarquel_fix_notes() { return FixNotes.data(); }
std::size_t tarquel_fix_notes_size() { return FixNotes.size(); }
double tarquel_fix_limit() { return static_cast<double>(LargestFix); }

// ---- Compiling and showing ----

/// Compiles the document as tarquel compiles its event file. Returns 0 when
/// it would write the schedule (tarquel_schedule, 40 bytes), or 255 when it
/// would stop with its error line (tarquel_fault, and tarquel_visible_fault
/// with its bytes shown as the report shows them).
int tarquel_compile() {
  constexpr int StoppedStatus = 255;
  Compiled = {};
  EventCompiler Compiler;
  Compiler.Feed(View(Doc));
  const CompiledEvents Result = Compiler.Finish();
  if (Result.Faulty) {
    Compiled.Fault = std::string(ErrorPrefix) + std::string(Result.Message.View());
    StringText Visible(Compiled.VisibleFault);
    PutVisible(Visible, Compiled.Fault, Visibility::Ascii);
    return StoppedStatus;
  }
  Compiled.Schedule = EncodeEventTable(Result.Table);
  return 0;
}

const std::uint8_t* tarquel_schedule() { return Compiled.Schedule.data(); }
const char* tarquel_fault() { return Compiled.Fault.data(); }
std::size_t tarquel_fault_size() { return Compiled.Fault.size(); }
const char* tarquel_visible_fault() { return Compiled.VisibleFault.data(); }
std::size_t tarquel_visible_fault_size() { return Compiled.VisibleFault.size(); }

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

// ---- The file names tarquel reads ----

/// The event file that "tarquel -ePREFIX" reads, for the PrefixSize bytes
/// at Prefix: returns its size; its bytes are at tarquel_prefix_file_name.
std::size_t tarquel_prefix_file(const char* Prefix, std::size_t PrefixSize) {
  ShortText Read;
  (void)ReadPrefixArgument(std::string("-e") + std::string(Prefix, PrefixSize), Read);
  PrefixFile = EventFileName(Read);
  return PrefixFile.Length();
}

const char* tarquel_prefix_file_name() { return PrefixFile.CStr(); }

}  // extern "C"
