// SPDX-License-Identifier: MIT
#include "checker/check.h"

#include <algorithm>
#include <array>

#include "checker/near.h"
#include "text/visible.h"
#include "text/words.h"

namespace {

// Checks an event file that arrives in blocks and hands findings to a sink as it goes. Feed holds
// back the first bytes until Utf16Sniff has decided, then passes them and the rest to the line
// cutter, which brings the cut lines back to SeeLine for judging. Finish must come last: it
// flushes the final line, adds the findings that need the whole file and returns the summary.
// Findings are built one at a time in a shared buffer, opened by Begin and closed by Send. The
// functions at the end print findings and the summary.
constexpr char Tab = '\t';
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view FirstFaultNote = "tarquel stops at this line, the first fault, with this message";
constexpr std::string_view LevelRange = "the errorlevel is 0 to 255";
constexpr std::string_view TimeForm = "a time is H:MM or HH:MM";

// Bytes from 0x80 up fail whether char is signed or not: they are negative and below the space, or
// else above '~'.
bool IsPrintable(char Ch) { return Ch >= ' ' && Ch <= '~'; }

/// Puts Text between single quotes, as it stands: the report makes it
/// visible when it is printed.
void PutRawQuoted(TextWriter& Out, std::string_view Text) {
  Out.Put("'");
  Out.Put(Text);
  Out.Put("'");
}

/// "'X' is not ..." for the byte X at At of Word.
void PutRefused(TextWriter& Out, std::string_view Word, std::size_t At, std::string_view IsNot) {
  PutRawQuoted(Out, Word.substr(At, 1));
  Out.Put(IsNot);
}

/// Why the compiler rejects the level word of Check, which is not empty.
void PutLevelReason(TextWriter& Out, const LineCheck& Check) {
  const std::string_view Token = Check.LevelToken;
  const NumberReading& Level = Check.Level;
  switch (Level.Fault) {
    case NumberFault::SignWithoutDigits:
      Out.Put("a sign needs digits after it; ");
      break;
    case NumberFault::DollarWithoutDigits:
      Out.Put("'$' needs hexadecimal digits after it; ");
      break;
    case NumberFault::NotAHexDigit:
      PutRefused(Out, Token, Level.At, " is not a hexadecimal digit; ");
      break;
    case NumberFault::NotADigit:
      PutRefused(Out, Token, Level.At, " is not a digit; ");
      break;
    case NumberFault::None:      // a number outside 0 to 255
    case NumberFault::TooLarge:  // all digits, but more than 32 bits
    case NumberFault::Empty:
      break;
  }
  // The range follows every reason, so "12a" gives "'a' is not a digit; the errorlevel is 0 to
  // 255", and a number that is merely too big gives the range alone.
  Out.Put(LevelRange);
}

/// Why the compiler rejects the time word Token, as ReadTime read it.
void PutTimeReason(TextWriter& Out, std::string_view Token, const TimeReading& Time) {
  switch (Time.Fault) {
    case TimeFault::TooLong:
      Out.Put("more than 5 characters; ");
      break;
    case TimeFault::NoColon:
      Out.Put("no ':' in the 2nd or 3rd place; ");
      break;
    case TimeFault::NotADigit:
      PutRefused(Out, Token, Time.At, " is not a digit; ");
      break;
    case TimeFault::ManyColons:
      Out.Put("more than one ':'; ");
      break;
    // The range faults return at once because the word already has the right form. "24:00" is told
    // only about its hour, without the reminder of H:MM that ends the other reasons.
    case TimeFault::BothRange:
      Out.Put("the hour is 0 to 23 and the minute 0 to 59");
      return;
    case TimeFault::HourRange:
      Out.Put("the hour is 0 to 23");
      return;
    case TimeFault::MinuteRange:
      Out.Put("the minute is 0 to 59");
      return;
    case TimeFault::None:
      return;
  }
  Out.Put(TimeForm);
}

/// Why the compiler finds no level word on a line whose first word is
/// TimeToken.
void PutMissingLevelReason(TextWriter& Out, std::string_view TimeToken) {
  if (TimeToken.empty()) {
    Out.Put("the line holds only blanks, and only an empty line is passed over");
    return;
  }
  Out.Put("there is no errorlevel after ");
  PutRawQuoted(Out, TimeToken);
  Out.Put("; an event line is a time, a space and an errorlevel");
}

}  // namespace

// Clearing the table first leaves the slots that no valid line fills empty. The sink is kept by
// pointer, so it must outlive the checker.
EventFileCheck::EventFileCheck(FindingSink& Findings) : Sink(&Findings) { ClearEventTable(Summary.Table); }

// Returns the one shared text buffer. Finish the text and call Send before the next Begin, which
// would discard it.
TextWriter& EventFileCheck::Begin(std::uint64_t Line, std::uint64_t Column, Severity Level) {
  Current = {Line, Column, Level};
  Text.Clear();
  return Text;
}

// Counts errors and warnings even while muted, since Finish needs the error count to judge a
// UTF-16 file; notes are not counted. The sink gets a view of the shared buffer, so it must copy
// any text it wants to keep past the next Begin.
void EventFileCheck::Send() {
  if (Current.Level == Severity::Warning) ++Summary.Warnings;
  if (Current.Level == Severity::Error) ++Summary.Errors;
  if (!Muted) Sink->Take({Current.Line, Current.Column, Current.Level, Text.View()});
}

void EventFileCheck::Feed(std::string_view Block) {
  // Counts every byte handed in, held ones and those after a Ctrl-Z included; Finish works out the
  // unread tail from it.
  BytesFed += Block.size();
  if (!Sniff.Decided()) {
    // Moves one byte at a time into Held until the form is known. The sniff settles after Window
    // bytes at the latest, so Held needs room for no more than that.
    while (!Sniff.Decided() && !Block.empty()) {
      Sniff.Take(Block[0]);
      Held[HeldCount++] = Block[0];
      Block.remove_prefix(1);
    }
    // A short block may leave the question open; its bytes then wait in Held for the next Feed or
    // for Finish.
    if (!Sniff.Decided()) return;
    Release();
  }
  CutLines<LineSink>(Cutter, Block, *this);
}

void EventFileCheck::Release() {
  // Muting has to be set before the held bytes are cut into lines, or findings about single lines
  // of a UTF-16 file would get out.
  Muted = Sniff.Form() != Utf16Form::None;
  CutLines<LineSink>(Cutter, {Held.data(), HeldCount}, *this);
  HeldCount = 0;
}

CheckSummary EventFileCheck::Finish() {
  // A file shorter than the sniffing window may still be undecided here, with all its bytes in
  // Held. Ending the sniff and releasing them lets such a file be checked like a longer one.
  if (!Sniff.Decided()) {
    Sniff.End();
    Release();
  }
  // Brings out a last line that has no line end. It must run before the totals below are used, as
  // that line may be an event or hold the first passed-over one.
  FinishLines<LineSink>(Cutter, *this);
  if (FirstPassedOver != 0) {
    // Cannot wrap: FirstPassedOver is set only by a line beyond the slots. With 13 event lines and
    // ten slots, Passed is 3.
    const std::uint64_t Passed = EventLines - MaxEvents;
    TextWriter& Out = Begin(FirstPassedOver, FirstPassedColumn, Severity::Warning);
    Out.Put("the file holds ");
    PutNumber(Out, EventLines);
    Out.Put(" event lines; tarquel takes the first ten and passes over ");
    if (Passed == 1) {
      Out.Put("the other one, line ");
      PutNumber(Out, FirstPassedOver);
    } else {
      Out.Put("the other ");
      PutNumber(Out, Passed);
      Out.Put(", lines ");
      PutNumber(Out, FirstPassedOver);
      Out.Put(" to ");
      PutNumber(Out, LastPassedOver);
    }
    Out.Put(", unchecked");
    Send();
  }
  // A Ctrl-Z that is the very last byte hides nothing and gets no warning. At offset 10 of a
  // 15-byte file it leaves 15 - 10 - 1 = 4 bytes unread.
  if (CtrlZLine != 0 && CtrlZOffset + 1 < BytesFed) {
    const std::uint64_t Unread = BytesFed - CtrlZOffset - 1;
    TextWriter& Out = Begin(CtrlZLine, CtrlZColumn, Severity::Warning);
    Out.Put("a Ctrl-Z ends the file here; the ");
    PutCount(Out, Unread, "byte", "bytes");
    Out.Put(Unread == 1 ? " after it is" : " after it are");
    Out.Put(" not read");
    Send();
  }
  if (!AnyEventLine) {
    // An empty file has no line to point at, so place 0 makes PutFinding leave the position out.
    const std::uint64_t Place = BytesFed == 0 ? 0 : 1;
    Begin(Place, Place, Severity::Warning).Put("no event line: tarquel writes a schedule of ten empty slots");
    Send();
  }
  if (Muted) {
    // One finding for the whole file, an error when tarquel rejects it.
    Muted = false;
    // Read the error count before it is reset, and unmute before Send, or the single finding would
    // be lost. The counts then cover this finding alone, while the table, the event count and the
    // first fault stay as the reading by bytes left them.
    const bool Rejected = Summary.Errors != 0;
    Summary.Errors = 0;
    Summary.Warnings = 0;
    Begin(1, 1, Rejected ? Severity::Error : Severity::Warning)
        .Put(
            "the file is UTF-16 (what Notepad calls \"Unicode\"), and tarquel reads it as bytes: save it as plain "
            "text, in the encoding called ANSI or ASCII");
    Send();
  }
  return Summary;
}

void EventFileCheck::SeeLine(const CutLine& Line) {
  const std::string_view Head = Line.Head.View();
  if (Line.Number == 1 && Head.starts_with(ByteOrderMark)) {
    TextWriter& Out = Begin(Line.Number, 1, Severity::Warning);
    Out.Put("the file starts with a UTF-8 byte order mark, ");
    PutRawQuoted(Out, ByteOrderMark);
    Out.Put(", which tarquel reads as bytes of the first line");
    Send();
  }
  if (Line.End == LineEnd::CtrlZ) {
    // The Ctrl-Z stands just after the line's text. For a line of 5 bytes starting at offset 20 it
    // is in column 6, at offset 25.
    CtrlZLine = Line.Number;
    CtrlZColumn = Line.Length + 1;
    CtrlZOffset = Line.Offset + Line.Length;
  }
  // Passed-over lines count as well: Finish subtracts the slots from this total, and a file with
  // any event line must not be reported as having none.
  if (Line.Kind == LineKind::Event || Line.Kind == LineKind::PassedOver) {
    AnyEventLine = true;
    ++EventLines;
  }
  if (Line.Kind == LineKind::Event) JudgeEvent(Line);
  if (Line.Kind == LineKind::PassedOver) JudgePassedOver(Line);
}

// Check must carry a fault. Only one of the three reasons applies, and it is joined to the
// compiler's own message with a colon.
void EventFileCheck::PutFault(TextWriter& Out, const LineCheck& Check) {
  // The message ends a sentence: the reason goes on in place of its stop.
  const ShortText Message = FaultMessage(Check);
  const std::string_view Said = Message.View();
  Out.Put(Said.ends_with('.') ? Said.substr(0, Said.size() - 1) : Said);
  Out.Put(": ");
  if (Check.Fault == LineFault::MissingLevel) PutMissingLevelReason(Out, Check.TimeToken);
  if (Check.Fault == LineFault::BadLevel) PutLevelReason(Out, Check);
  if (Check.Fault == LineFault::BadTime) PutTimeReason(Out, Check.TimeToken, Check.Time);
}

void EventFileCheck::JudgePassedOver(const CutLine& Line) {
  const std::uint64_t TimeColumn = WordPosition(1, 1, Line.Head);
  // Position 0 means that there is no such word, as on a line of blanks; the finding then points
  // at column 1.
  const std::uint64_t Column = TimeColumn == 0 ? 1 : TimeColumn;
  if (FirstPassedOver == 0) {
    FirstPassedOver = Line.Number;
    FirstPassedColumn = Column;
  }
  LastPassedOver = Line.Number;
  // tarquel never reads it, but the user may mean it to count: its faults
  // are told now rather than once the lines before it are gone.
  const LineCheck Check = CheckEventLine(Line.Head);
  // Sent as a note, so a fault on a line that is not taken leaves the error count alone.
  if (Check.Fault != LineFault::None) {
    const std::uint64_t LevelColumn = WordPosition(1, 2, Line.Head);
    TextWriter& Out = Begin(Line.Number, Check.Fault == LineFault::BadLevel ? LevelColumn : Column, Severity::Note);
    Out.Put("if it were taken: ");
    PutFault(Out, Check);
    Send();
  }
  GiveHints(Line);
}

void EventFileCheck::GiveHints(const CutLine& Line) {
  const std::string_view Head = Line.Head.View();
  // The near readings of the first line are read after its byte order
  // marks, as --fix reads them once it has removed them.
  std::size_t Marks = 0;
  while (Line.Number == 1 && Head.substr(Marks).starts_with(ByteOrderMark)) Marks += ByteOrderMark.size();
  if (Marks != 0 && Head.substr(Marks).starts_with(';')) {
    Begin(Line.Number, 1, Severity::Note)
        .Put("a comment starts with ';' in the first column, and here the byte order mark stands before it");
    Send();
  }
  const ShortText Read(Head.substr(Marks));
  // A line past the longest the fixer takes is only known to be so.
  const std::uint64_t Length = std::min<std::uint64_t>(Line.Length - Marks, LongestFixedLine + 1);
  const LineReadings Found = ReadNearAll(Read, static_cast<std::size_t>(Length));
  for (std::size_t I = 0; I < Found.Count; ++I) {
    const NearReading& Near = Found.Near[I];
    // Blanks before the ';' of a line tarquel takes are a trap it falls into.
    const bool Trap = Near.Rule == NearRule::BlankBeforeMark && Line.Kind == LineKind::Event;
    // Near.At counts from 0 after the marks, while columns count from 1 in the whole line: after
    // one mark, At 2 is column 3 + 2 + 1 = 6.
    PutNearNote(Begin(Line.Number, Marks + Near.At + 1, Trap ? Severity::Warning : Severity::Note), Read, Near);
    Send();
  }
}

void EventFileCheck::CompareWithTaken(const CutLine& Line, const EventSlot& Event, std::uint64_t TimeColumn) {
  // The same line again is told before an earlier line of the same time.
  const TakenLine* Same = nullptr;
  const TakenLine* SameTime = nullptr;
  for (std::size_t I = 0; I < TakenCount && Same == nullptr; ++I) {
    const TakenLine& Earlier = Taken[I];
    if (Earlier.Head == Line.Head) Same = &Earlier;
    if (SameTime == nullptr && Earlier.Event.Minutes == Event.Minutes) SameTime = &Earlier;
  }
  if (Same == nullptr && SameTime == nullptr) return;
  TextWriter& Out = Begin(Line.Number, TimeColumn, Severity::Warning);
  if (Same != nullptr) {
    Out.Put("the same event line as line ");
    PutNumber(Out, Same->Number);
    Out.Put(": Kivo gets this event twice");
  } else {
    Out.Put("the same time, ");
    // Minutes counts from midnight: 450 gives 450 / 60 = 7 and 450 % 60 = 30, so 7:30.
    PutTime(Out, Event.Minutes / 60, Event.Minutes % 60);
    Out.Put(", as line ");
    PutNumber(Out, SameTime->Number);
    Out.Put(": two events are due at once");
  }
  Send();
}

void EventFileCheck::JudgeEvent(const CutLine& Line) {
  const ShortText& Head = Line.Head;
  const LineCheck Check = CheckEventLine(Head);
  const std::uint64_t TimeColumn = WordPosition(1, 1, Head);
  const std::uint64_t LevelColumn = WordPosition(1, 2, Head);
  if (Check.Fault == LineFault::None) {
    // Slots are numbered from 1. A faulty line never gets here, so its slot stays empty and Events
    // counts only valid lines.
    Summary.Table[Line.Slot - 1] = Check.Event;
    ++Summary.Events;
    // The comparison comes before the line joins Taken; the other way round, every line would
    // match itself.
    CompareWithTaken(Line, Check.Event, TimeColumn);
    Taken[TakenCount++] = {Line.Number, Head, Check.Event};
  } else {
    const std::uint64_t Column = Check.Fault == LineFault::BadLevel ? LevelColumn : (TimeColumn == 0 ? 1 : TimeColumn);
    TextWriter& Out = Begin(Line.Number, Column, Severity::Error);
    const ShortText Message = FaultMessage(Check);
    PutFault(Out, Check);
    // Must be read before Send, which raises the error count.
    const bool First = Summary.Errors == 0;
    Send();
    if (First) {
      Summary.FirstFaultSlot = Line.Slot;
      Summary.FirstFaultLine = Line.Number;
      Summary.FirstFaultMessage = Message;
      Begin(Line.Number, Column, Severity::Note).Put(FirstFaultNote);
      Send();
    }
    if (Check.Fault == LineFault::BadLevel) {
      // The level is checked first; a faulty time would be the next fault.
      const TimeReading Time = ReadTime(Check.TimeToken);
      if (Time.Fault != TimeFault::None) {
        TextWriter& Note = Begin(Line.Number, TimeColumn, Severity::Note);
        Note.Put("the time ");
        PutRawQuoted(Note, Check.TimeToken);
        Note.Put(" is faulty too: ");
        PutTimeReason(Note, Check.TimeToken, Time);
        Send();
      }
    }
    GiveHints(Line);
  }
  // Runs for valid and faulty lines alike, because a tab or an overlong line can mislead even
  // where the compiler accepts it.
  JudgeWords(Line, Check.TimeToken, TimeColumn, Check.LevelToken, LevelColumn);
}

void EventFileCheck::JudgeWords(const CutLine& Line, std::string_view TimeWord, std::uint64_t TimeColumn,
                                std::string_view LevelWord, std::uint64_t LevelColumn) {
  const std::string_view Head = Line.Head.View();
  // Tabs and other bytes that cannot be seen, in the two words that count.
  const std::size_t MarkEnd = Line.Number == 1 && Head.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
  // Tabs are told once per line, other unprintable bytes once per word, so a word full of them
  // gives one warning.
  bool TabTold = false;
  const std::array<std::pair<std::string_view, std::uint64_t>, 2> Words = {
      {{TimeWord, TimeColumn}, {LevelWord, LevelColumn}}};
  for (const auto& [Word, WordColumn] : Words) {
    bool OtherTold = false;
    // Column 0 marks a missing word, which has nothing to scan.
    for (std::size_t I = 0; WordColumn != 0 && I < Word.size(); ++I) {
      const char Ch = Word[I];
      const std::uint64_t Column = WordColumn + I;
      if (Ch == Tab && !TabTold) {
        TabTold = true;
        TextWriter& Out = Begin(Line.Number, Column, Severity::Warning);
        Out.Put("a tab is no separator, only a space is; ");
        PutRawQuoted(Out, Word);
        Out.Put(" is one word");
        Send();
      } else if (Ch != Tab && !IsPrintable(Ch) && Column > MarkEnd && !OtherTold) {
        OtherTold = true;
        TextWriter& Out = Begin(Line.Number, Column, Severity::Warning);
        PutRawQuoted(Out, Word);
        Out.Put(" holds ");
        PutRawQuoted(Out, {&Ch, 1});
        Out.Put(", a byte that is not printable ASCII");
        Send();
      }
    }
  }
  // Length is that of the whole line, though Head keeps only its start. The finding points at the
  // first byte that does not count.
  if (Line.Length > ShortText::MaxLength) {
    TextWriter& Out = Begin(Line.Number, ShortText::MaxLength + 1, Severity::Warning);
    Out.Put("the line is ");
    PutNumber(Out, Line.Length);
    Out.Put(" bytes long; only the first 255 count");
    Send();
  }
}

void Utf16Sniff::Take(char Ch) {
  if (Settled) return;
  // A byte order mark settles the form at the second byte, before the pattern of zero bytes is
  // considered.
  if (Seen == 1 && ((First == '\xFF' && Ch == '\xFE') || (First == '\xFE' && Ch == '\xFF'))) {
    Found = First == '\xFF' ? Utf16Form::Little : Utf16Form::Big;
    Settled = true;
    return;
  }
  if (Seen == 0) First = Ch;
  const bool Odd = Seen % 2 == 1;
  // Little survives while exactly the odd offsets hold zero bytes, Big while exactly the even ones
  // do. '7' followed by a zero byte rules out Big at once and keeps Little; '7' followed by ':'
  // rules out both, so plain text is settled at its second byte.
  Little = Little && ((Ch == '\0') == Odd);
  Big = Big && ((Ch == '\0') != Odd);
  ++Seen;
  const bool MarkPossible = Seen == 1 && (Ch == '\xFF' || Ch == '\xFE');
  if ((!Little && !Big && !MarkPossible) || Seen == Window) End();
}

void Utf16Sniff::End() {
  if (Settled) return;
  Settled = true;
  // A single byte proves nothing: "7" alone still fits Little, and without the length test a
  // one-byte file would pass for UTF-16.
  if (Seen >= 2) Found = Little ? Utf16Form::Little : (Big ? Utf16Form::Big : Utf16Form::None);
}

// Applies the same sniff to bytes already in memory, so it reaches the verdict that Feed and
// Finish reach for the same content.
Utf16Form Utf16FormOf(std::string_view Bytes) {
  Utf16Sniff Sniff;
  for (std::size_t I = 0; I < Bytes.size() && !Sniff.Decided(); ++I) Sniff.Take(Bytes[I]);
  Sniff.End();
  return Sniff.Form();
}

void PutFinding(TextWriter& Out, std::string_view FileName, const Finding& Found) {
  // Indexed by the value of Severity, so the names must stay in the order of its enumerators.
  constexpr std::array<std::string_view, 3> Names = {"error", "warning", "note"};
  PutVisible(Out, FileName, Visibility::Ascii);
  if (Found.Line != 0) {
    Out.Put(":");
    PutNumber(Out, Found.Line);
    Out.Put(":");
    PutNumber(Out, Found.Column);
  }
  Out.Put(": ");
  Out.Put(Names[static_cast<std::size_t>(Found.Level)]);
  Out.Put(": ");
  // Finding texts carry raw bytes from the file; this is where they are made visible, so control
  // bytes do not reach the output as they stand.
  PutVisible(Out, Found.Text, Visibility::Ascii);
  Out.Put("\n");
}

void PutSummary(TextWriter& Out, std::string_view FileName, const CheckSummary& Summary) {
  PutVisible(Out, FileName, Visibility::Ascii);
  Out.Put(": ");
  PutCount(Out, Summary.Events, "event", "events");
  Out.Put(", ");
  PutCount(Out, Summary.Errors, "error", "errors");
  Out.Put(", ");
  PutCount(Out, Summary.Warnings, "warning", "warnings");
  Out.Put("\n");
}
