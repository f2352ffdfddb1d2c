// SPDX-License-Identifier: MIT
#include "checker/report.h"

#include "checker/finding_colour.h"
#include "checker/finding_rules.h"
#include "checker/fix.h"
#include "checker/fix_files.h"
#include "system/path_form.h"
#include "text/visible.h"
#include "tool/json.h"

namespace {

// Indexed by the number of the Severity, so the order here must follow that enum. The names also
// serve as the SARIF "level" of a result, which has to be one of that format's own words.
constexpr std::array<std::string_view, 3> SeverityNames = {"error", "warning", "note"};

constexpr std::string_view BadFormat = "--format takes text, json or sarif";
constexpr std::string_view MissingFormat = "--format needs a FORMAT: text, json or sarif";
constexpr std::string_view SarifSchema =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";

// FixList::Take reads the fixer's findings back by these three texts, so they must match the
// fixer's wording byte for byte. A change on one side alone makes Take leave the fixes out without
// a word.
constexpr std::string_view FixedStart = "fixed: '";
constexpr std::string_view FixedArrow = "' -> '";
constexpr std::string_view ByteOrderMarkFixed = "fixed: the byte order mark '\xEF\xBB\xBF' removed";

/// Takes text and keeps none.
class NoText final : public TextWriter {
 public:
  // ReportFile runs the fixer only for the fixes it tells, and hands it this writer to drop the
  // mended text.
  void Put(std::string_view /*Text*/) override {}
};

std::string_view SeverityName(Severity Level) { return SeverityNames[static_cast<std::size_t>(Level)]; }

bool IsUnreserved(char Ch) {
  return (Ch >= 'A' && Ch <= 'Z') || (Ch >= 'a' && Ch <= 'z') || (Ch >= '0' && Ch <= '9') || Ch == '-' || Ch == '.' ||
         Ch == '_' || Ch == '~';
}

/// Puts Path as a URI reference, quoted as a JSON string: an absolute path
/// as a file: URI, every byte but the unreserved ones and '/' as %HH (so a
/// byte that is no UTF-8 stays itself), and on Windows '\' as '/'.
void PutPathUri(TextWriter& Out, std::string_view Path) {
  constexpr std::string_view HexDigits = "0123456789ABCDEF";
  Out.Put("\"");
  if (const std::size_t Drive = DriveSize(Path); Drive != 0) {
    Out.Put("file:///");
    Out.Put(Path.substr(0, Drive));
    Path.remove_prefix(Drive);
  }
  const std::string_view Separators = PathSeparators();
  if (Path.starts_with('/')) Out.Put("file://");
  for (const char Ch : Path) {
    if (IsUnreserved(Ch)) {
      Out.Put({&Ch, 1});
    } else if (Separators.find(Ch) != std::string_view::npos) {
      Out.Put("/");
    } else {
      // Without the cast a byte from 0x80 up could be negative where char is signed, and the shift
      // would index outside HexDigits. Byte 0xE9 gives 0xE and 0x9, so "%E9".
      const auto Byte = static_cast<unsigned char>(Ch);
      const std::array<char, 3> Escape = {'%', HexDigits[Byte >> 4U], HexDigits[Byte & 0xFU]};
      Out.Put({Escape.data(), Escape.size()});
    }
  }
  Out.Put("\"");
}

}  // namespace

// Problem is set only when the answer is Bad. TakenWithNext tells the caller that Next was used as
// the value and must be skipped; Next may be null, as after the last argument.
ReportOption ReadReportOption(std::string_view Argument, const char* Next, ReportStyle& Style,
                              std::string_view& Problem) {
  if (Argument == "-q" || Argument == "--quiet") {
    Style.Quiet = true;
    return ReportOption::Taken;
  }
  // The format stands after '=' or, as the GNU tools take a long option's
  // required argument, in the next argument.
  const bool Apart = Argument == "--format";
  if (Apart || Argument.starts_with("--format=")) {
    // This test has to come before Value is made, as a string_view cannot be built from a null
    // pointer.
    if (Apart && Next == nullptr) {
      Problem = MissingFormat;
      return ReportOption::Bad;
    }
    // In "--format=json" the '=' is at 8, so the value starts at 9. "--format=" gives an empty
    // value, which ends as BadFormat and not as MissingFormat.
    const std::string_view Value = Apart ? std::string_view(Next) : Argument.substr(Argument.find('=') + 1);
    if (Value == "text") {
      Style.Format = ReportFormat::Text;
    } else if (Value == "json") {
      Style.Format = ReportFormat::Json;
    } else if (Value == "sarif") {
      Style.Format = ReportFormat::Sarif;
    } else {
      Problem = BadFormat;
      return ReportOption::Bad;
    }
    return Apart ? ReportOption::TakenWithNext : ReportOption::Taken;
  }
  switch (ReadColourOption(Argument, Style.Colour)) {
    case ColourOption::NotOne:
      return ReportOption::NotOne;
    case ColourOption::Taken:
      return ReportOption::Taken;
    case ColourOption::BadValue:
      break;
  }
  Problem = BadColourValue;
  return ReportOption::Bad;
}

// Turns the text of a fixer's finding back into the bytes before and after, and copies both into
// Text. A finding of another form, or one for which there is no room, is dropped silently; the
// checker's finding is then still reported, but without a fix.
void FixList::Take(const Finding& Told) {
  std::string_view Was;
  std::string_view Now;
  // The fixer tells line 1 without the byte order mark it removed: the
  // mark's fix stands at place 0 of that line, before every other.
  std::uint64_t Column = Told.Column;
  if (Told.Text == ByteOrderMarkFixed) {
    Was = "\xEF\xBB\xBF";
    Column = 0;
  } else if (Told.Text.starts_with(FixedStart) && Told.Text.ends_with('\'')) {
    // For "fixed: '8.00' -> '8:00'" the start takes 8 bytes and the last quote 1, which leaves
    // "8.00' -> '8:00". The arrow is found at 4 and is 6 bytes long, so Was is "8.00" and Now,
    // from 10, is "8:00".
    const std::string_view Both = Told.Text.substr(FixedStart.size(), Told.Text.size() - FixedStart.size() - 1);
    const std::size_t Arrow = Both.find(FixedArrow);
    if (Arrow == std::string_view::npos) return;
    Was = Both.substr(0, Arrow);
    Now = Both.substr(Arrow + FixedArrow.size());
  } else {
    return;  // UTF-16 made 8-bit text: the whole file, no span of a line
  }
  // Used stays at or below Text.size(), because both texts must fit before either is copied; the
  // subtraction therefore cannot wrap.
  if (Count == Fixes.size() || Was.size() + Now.size() > Text.size() - Used) return;
  // The fixer tells each fix at its place in the line as it was read; one
  // that overlaps an earlier fix of the line is not kept.
  for (std::size_t I = Count; I-- > 0 && Fixes[I].Line == Told.Line;) {
    const Fix& Earlier = Fixes[I];
    // Spans are half open. An earlier fix of 2 bytes at column 5 covers 5 and 6, so one at 7 is
    // kept and one at 6 is dropped. An insertion, with Was empty, is kept at 5 but dropped at 6,
    // inside the span.
    if (Column < Earlier.Column + Earlier.BeforeSize && Earlier.Column < Column + Was.size()) return;
  }
  // Used is stored before the copies move it on, so it is the offset of the first text; the second
  // follows it directly, and the two sizes tell them apart.
  Fixes[Count++] = {Told.Line, Column == 0 ? 1 : Column, static_cast<std::uint32_t>(Used),
                    static_cast<std::uint16_t>(Was.size()), static_cast<std::uint16_t>(Now.size())};
  Used += Was.copy(Text.data() + Used, Was.size());
  Used += Now.copy(Text.data() + Used, Now.size());
}

// The end of the span counts as inside, so a fix of 4 bytes at column 7 answers for columns 7 to
// 11, and an insertion, which has no bytes, can still be found at its own column. Where two spans
// touch, the one told first wins. Null when no fix is there.
const FixList::Fix* FixList::At(std::uint64_t Line, std::uint64_t Column) const {
  for (std::size_t I = 0; I < Count; ++I) {
    const Fix& Made = Fixes[I];
    if (Made.Line == Line && Column >= Made.Column && Column <= Made.Column + Made.BeforeSize) return &Made;
  }
  return nullptr;
}

// Only the address of Into is kept, so the writer must outlive the report.
FormattedReport::FormattedReport(TextWriter& Into, const ReportStyle& Chosen, bool Colour)
    : Out(&Into), Style(Chosen), Coloured(Colour) {}

// Opens the JSON or SARIF document and leaves it open for Finish to close. ReportFile calls
// neither, so its caller has to call Start once before the first file and Finish once after the
// last. Text format needs no frame.
void FormattedReport::Start() {
  if (Style.Quiet) return;
  if (Style.Format == ReportFormat::Json) Out->Put("{\"files\":[");
  if (Style.Format != ReportFormat::Sarif) return;
  Out->Put("{\"$schema\":\"");
  Out->Put(SarifSchema);
  Out->Put("\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":{\"driver\":{\"name\":\"tarquel-check\",");
  Out->Put("\"version\":\"" TARQUEL_VERSION "\",\"rules\":[");
  bool First = true;
  // The rules are written in the order of FindingRules(), since the "ruleIndex" of each result is
  // an index into this array.
  for (const FindingRule& Rule : FindingRules()) {
    if (!First) Out->Put(",");
    First = false;
    Out->Put("{\"id\":");
    PutJsonString(*Out, Rule.Name);
    Out->Put(",\"shortDescription\":{\"text\":");
    PutJsonString(*Out, Rule.Description);
    Out->Put("}}");
  }
  // The columns count the bytes of the line: SARIF has no such kind, so the
  // log names the kind its columns equal in a line of ASCII alone, and says
  // what they count in the run's properties.
  Out->Put("]}},\"columnKind\":\"unicodeCodePoints\",");
  // The results array, the run, the runs array and the log itself stay open here; the "]}]}" in
  // Finish closes them in that order.
  Out->Put("\"properties\":{\"columnsCount\":\"bytes of the line, from 1\"},\"results\":[");
}

// FileFixes is kept as a pointer and must live until the last finding of the file is taken; null
// means no fixes are known. AnyEntry is not reset, because it places the commas between entries
// across files.
void FormattedReport::OpenFile(std::string_view FilePath, const FixList* FileFixes) {
  Path = FilePath;
  Fixes = FileFixes;
  EntryOpen = false;
  AnyFinding = false;
}

// Take and Summary both call this, and the one that comes first writes the head of the file's JSON
// entry. A file without findings thus still gets its entry, with an empty "findings" array.
void FormattedReport::OpenEntry() {
  if (EntryOpen || Style.Format != ReportFormat::Json) return;
  EntryOpen = true;
  if (AnyEntry) Out->Put(",");
  AnyEntry = true;
  Out->Put("{\"file\":");
  PutJsonString(*Out, Path);
  Out->Put(",\"findings\":[");
}

// Quiet drops the finding here only; ReportFile takes its status from the checker's own counts, so
// the status stays the same.
void FormattedReport::Take(const Finding& Found) {
  if (Style.Quiet) return;
  if (Style.Format == ReportFormat::Text) {
    if (Coloured) {
      PutColouredFinding(*Out, Path, Found);
    } else {
      PutFinding(*Out, Path, Found);
    }
    return;
  }
  const std::size_t Rule = RuleOf(Found.Text);
  const FixList::Fix* Fix = Fixes == nullptr || Found.Line == 0 ? nullptr : Fixes->At(Found.Line, Found.Column);
  if (Style.Format == ReportFormat::Json) {
    OpenEntry();
    PutJsonFinding(Found, Rule, Fix);
  } else {
    PutSarifResult(Found, Rule, Fix);
  }
}

void FormattedReport::PutJsonFinding(const Finding& Found, std::size_t Rule, const FixList::Fix* Fix) {
  if (AnyFinding) Out->Put(",");
  AnyFinding = true;
  Out->Put("{\"file\":");
  PutJsonString(*Out, Path);
  if (Found.Line == 0) {
    Out->Put(",\"line\":null,\"column\":null");
  } else {
    PutJsonNumber(*Out, "line", Found.Line);
    PutJsonNumber(*Out, "column", Found.Column);
  }
  PutJsonKey(*Out, "severity");
  PutJsonString(*Out, SeverityName(Found.Level));
  PutJsonKey(*Out, "rule");
  PutJsonString(*Out, FindingRules()[Rule].Name);
  PutJsonKey(*Out, "message");
  PutJsonString(*Out, Found.Text);
  if (Fix != nullptr) {
    Out->Put(",\"fix\":{\"span\":{");
    // The last argument marks the first member of an object, which takes no comma before it.
    PutJsonNumber(*Out, "line", Fix->Line, true);
    PutJsonNumber(*Out, "column", Fix->Column);
    PutJsonNumber(*Out, "end_line", Fix->Line);
    // The end is the column after the last byte replaced: 4 bytes at column 7 end at 11. For an
    // insertion it equals the start.
    PutJsonNumber(*Out, "end_column", Fix->Column + Fix->BeforeSize);
    Out->Put("}");
    PutJsonKey(*Out, "text");
    PutJsonString(*Out, Fixes->Before(*Fix));
    PutJsonKey(*Out, "replacement");
    PutJsonString(*Out, Fixes->After(*Fix));
    Out->Put("}");
  }
  Out->Put("}");
}

void FormattedReport::PutSarifResult(const Finding& Found, std::size_t Rule, const FixList::Fix* Fix) {
  // SARIF has one flat list of results for all files, so here AnyEntry stands for an earlier
  // result, not for an earlier file.
  if (AnyEntry) Out->Put(",");
  AnyEntry = true;
  Out->Put("{\"ruleId\":");
  PutJsonString(*Out, FindingRules()[Rule].Name);
  PutJsonNumber(*Out, "ruleIndex", Rule);
  PutJsonKey(*Out, "level");
  PutJsonString(*Out, SeverityName(Found.Level));
  Out->Put(",\"message\":{\"text\":");
  PutJsonString(*Out, Found.Text);
  Out->Put("},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":");
  PutPathUri(*Out, Path);
  Out->Put("}");
  if (Found.Line != 0) {
    Out->Put(",\"region\":{");
    PutJsonNumber(*Out, "startLine", Found.Line, true);
    PutJsonNumber(*Out, "startColumn", Found.Column);
    Out->Put("}");
  }
  Out->Put("}}]");
  if (Fix != nullptr) {
    Out->Put(",\"fixes\":[{\"description\":{\"text\":");
    // The fixed words take 7, 6 and 1 bytes, 14 in all, so 16 is enough beside two texts of up to
    // MaxLength each.
    FixedText<2 * ShortText::MaxLength + 16> Said;
    Said.Put("write '");
    Said.Put(Fixes->Before(*Fix));
    Said.Put("' as '");
    Said.Put(Fixes->After(*Fix));
    Said.Put("'");
    PutJsonString(*Out, Said.View());
    Out->Put("},\"artifactChanges\":[{\"artifactLocation\":{\"uri\":");
    PutPathUri(*Out, Path);
    Out->Put("},\"replacements\":[{\"deletedRegion\":{");
    PutJsonNumber(*Out, "startLine", Fix->Line, true);
    PutJsonNumber(*Out, "startColumn", Fix->Column);
    // SARIF too puts endColumn after the last character, and without an endLine the region ends on
    // its start line.
    PutJsonNumber(*Out, "endColumn", Fix->Column + Fix->BeforeSize);
    Out->Put("},\"insertedContent\":{\"text\":");
    PutJsonString(*Out, Fixes->After(*Fix));
    Out->Put("}}]}]}]");
  }
  Out->Put("}");
}

// For JSON this closes the findings and the file's entry, so it must be called once for each
// opened file, after its last finding. SARIF has no summary to write.
void FormattedReport::Summary(const CheckSummary& Summary) {
  if (Style.Quiet) return;
  if (Style.Format == ReportFormat::Text) {
    PutSummary(*Out, Path, Summary);
    return;
  }
  if (Style.Format != ReportFormat::Json) return;
  OpenEntry();
  Out->Put("]");
  PutJsonNumber(*Out, "events", Summary.Events);
  PutJsonNumber(*Out, "errors", Summary.Errors);
  PutJsonNumber(*Out, "warnings", Summary.Warnings);
  Out->Put(Summary.Errors == 0 ? ",\"compiles\":true}" : ",\"compiles\":false}");
  EntryOpen = false;
}

void FormattedReport::Finish() {
  if (Style.Quiet) return;
  if (Style.Format == ReportFormat::Json) Out->Put("]}\n");
  if (Style.Format == ReportFormat::Sarif) Out->Put("]}]}\n");
}

// The fixer runs over the file before the checker does, because each finding looks up its fix at
// the moment it is told. Room needs at least 2 bytes, or FixRoom would wrap. Found means the file
// has errors; warnings alone still give Good, and a failure to read or close gives Trouble
// whatever was found.
ToolStatus ReportFile(const char* Path, FormattedReport& Report, NativeHandle ErrorOutput, std::span<char> Room) {
  SystemFile File;
  FileStatus Status;
  // Returns before OpenFile, so a file that cannot be opened leaves no entry in the report.
  if (const int Error = OpenForReading(Path, File, &Status); Error != 0) return CannotOpen(Path, ErrorOutput, Error);
  const auto Cannot = [&](std::string_view Verb, int Error) {
    (void)Complain(Checker, ErrorOutput, ToolStatus::Trouble,
                   [&](TextWriter& Complaint) { PutCannot(Complaint, Checker, Verb, Path, Error); });
    return ToolStatus::Trouble;
  };
  // As --fix: a file of up to half the room, so that what it takes is what
  // --fix would take.
  const std::size_t FixRoom = Room.size() / 2 - 1;
  std::size_t Used = 0;
  // Reads up to one byte more than FixRoom, which is how a larger file shows itself. With a Room
  // of 4096, FixRoom is 2047: a file of 2047 bytes is whole, while a 2048th byte ends the loop
  // with Whole false. At least one byte is asked for each time, so a Got of 0 means the end.
  for (std::size_t Got = 1; Got != 0 && Used <= FixRoom;) {
    if (const int Error = ReadBytes(File.Get(), Room.subspan(Used, FixRoom + 1 - Used), Got); Error != 0) {
      return Cannot("read", Error);
    }
    Used += Got;
  }
  const std::string_view Held(Room.data(), Used);
  FixList Fixes;
  const bool Whole = Used <= FixRoom;
  if (Whole) {
    NoText Fixed;
    (void)FixEventFile(Held, Fixed, Fixes);
  }
  Report.OpenFile(Path, Whole ? &Fixes : nullptr);
  EventFileCheck Check(Report);
  // Held lies in Room, which ReadBlocks fills again below, so it must be fed before that.
  Check.Feed(Held);
  // The rest of a larger file in blocks, as CheckFile reads: to its end
  // when it is a regular file, to a Ctrl-Z when it is a pipe or a terminal.
  const bool ToTheEnd = Status.Kind == FileKind::Regular;
  if (!Whole && (ToTheEnd || !Check.Ended())) {
    const int ReadError = ReadBlocks(File.Get(), Room, [&](std::string_view Bytes) {
      Check.Feed(Bytes);
      return ToTheEnd || !Check.Ended();
    });
    if (ReadError != 0) {
      // The summary is written even though the read failed, since otherwise the JSON entry would
      // stay open and spoil the rest of the document.
      Report.Summary(Check.Finish());
      return Cannot("read", ReadError);
    }
  }
  if (const int Error = File.Close(); Error != 0) {
    Report.Summary(Check.Finish());
    return Cannot("close", Error);
  }
  const CheckSummary Summary = Check.Finish();
  Report.Summary(Summary);
  return Summary.Errors != 0 ? ToolStatus::Found : ToolStatus::Good;
}
