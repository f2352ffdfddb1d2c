// SPDX-License-Identifier: MIT
#include "checker/check.h"

#include <array>

#include "text/visible.h"
#include "text/words.h"

namespace {

constexpr char Blank = ' ';
constexpr char Tab = '\t';
constexpr char CommentMark = ';';
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view FirstFaultNote = "tarquel stops at this line, the first fault, with this message";
constexpr std::string_view LevelRange = "the errorlevel is 0 to 255";
constexpr std::string_view TimeForm = "a time is H:MM or HH:MM";

bool IsHexDigit(char Ch) { return (Ch >= '0' && Ch <= '9') || (Ch >= 'A' && Ch <= 'F') || (Ch >= 'a' && Ch <= 'f'); }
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
  const std::size_t Sign = Token[0] == '+' || Token[0] == '-' ? 1 : 0;
  const std::string_view Digits = Token.substr(Sign);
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
    case NumberFault::NotADigit: {
      // 0x1E is how other tools write hexadecimal; Tarquel writes $1E.
      const bool CStyle = Digits.size() > 2 && Digits[0] == '0' && (Digits[1] == 'x' || Digits[1] == 'X');
      bool AllHex = CStyle;
      for (const char Ch : Digits.substr(CStyle ? 2 : 0)) AllHex = AllHex && IsHexDigit(Ch);
      if (AllHex) {
        Out.Put("write hexadecimal as ");
        Out.Put(Token.substr(0, Sign));
        Out.Put("$");
        Out.Put(Digits.substr(2));
        return;
      }
      PutRefused(Out, Token, Level.At, " is not a digit; ");
      break;
    }
    case NumberFault::None:      // a number outside 0 to 255
    case NumberFault::TooLarge:  // all digits, but more than 32 bits
    case NumberFault::Empty:
      break;
  }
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
  Out.Put("no errorlevel after ");
  PutRawQuoted(Out, TimeToken);
  Out.Put("; an event line is a time, a space and an errorlevel");
}

/// Puts a time of day as the event file writes it, H:MM.
void PutTime(TextWriter& Out, std::int32_t Hour, std::int32_t Minute) {
  PutClockTime(Out, static_cast<std::uint64_t>(Hour), static_cast<std::uint64_t>(Minute));
}

/// The value of Text when it is one or two decimal digits, else -1.
std::int32_t SmallNumber(std::string_view Text) {
  if (Text.empty() || Text.size() > 2) return -1;
  std::int32_t Value = 0;
  for (const char Ch : Text) {
    if (Ch < '0' || Ch > '9') return -1;
    Value = Value * 10 + (Ch - '0');
  }
  return Value;
}

/// The line's first word when it is written as other tools start a comment
/// ("#", "//", "--", "::", "rem"), or an empty text.
std::string_view CommentAttempt(std::string_view Head) {
  for (const std::string_view Mark : {"#", "//", "--", "::"}) {
    if (Head.starts_with(Mark)) return Mark;
  }
  if (Head.size() >= 3 && LowerAscii(Head[0]) == 'r' && LowerAscii(Head[1]) == 'e' && LowerAscii(Head[2]) == 'm' &&
      (Head.size() == 3 || Head[3] == Blank)) {
    return Head.substr(0, 3);
  }
  return {};
}

/// When Token is a time of a 12-hour clock (3pm, 6:15am, 12:15pm), puts
/// the hint that gives it on the 24-hour clock and returns true.
bool PutTwelveHourHint(TextWriter& Out, std::string_view Token) {
  if (Token.size() < 3) return false;
  const char A = LowerAscii(Token[Token.size() - 2]);
  if ((A != 'a' && A != 'p') || LowerAscii(Token.back()) != 'm') return false;
  const std::string_view Clock = Token.substr(0, Token.size() - 2);
  const std::size_t Colon = Clock.find(':');
  const std::int32_t Hour = SmallNumber(Clock.substr(0, Colon));
  const std::int32_t Minute = Colon == std::string_view::npos ? 0 : SmallNumber(Clock.substr(Colon + 1));
  if (Hour < 1 || Hour > 12 || Minute < 0 || Minute > LastMinute ||
      (Colon != std::string_view::npos && Clock.size() - Colon != 3)) {
    return false;
  }
  Out.Put("times are on the 24-hour clock, with no am or pm: ");
  PutRawQuoted(Out, Token);
  Out.Put(" is ");
  PutTime(Out, Hour % 12 + (A == 'p' ? 12 : 0), Minute);
  return true;
}

/// When Token is a time with '.', ',' or 'h' in place of ':' (12.15,
/// 7,30, 12h15), puts the hint that names the separator and returns true.
bool PutSeparatorHint(TextWriter& Out, std::string_view Token) {
  const std::size_t Mark = Token.find_first_of(".,hH");
  if (Mark == std::string_view::npos || Token.size() - Mark != 3) return false;
  const std::int32_t Hour = SmallNumber(Token.substr(0, Mark));
  const std::int32_t Minute = SmallNumber(Token.substr(Mark + 1));
  if (Hour < 0 || Hour > LastHour || Minute < 0 || Minute > LastMinute) return false;
  Out.Put("the separator of hours and minutes is ':': ");
  PutRawQuoted(Out, Token);
  Out.Put(" is ");
  PutTime(Out, Hour, Minute);
  return true;
}

}  // namespace

EventFileCheck::EventFileCheck(FindingSink& Findings) : Sink(&Findings) { ClearEventTable(Summary.Table); }

TextWriter& EventFileCheck::Begin(std::uint64_t Line, std::uint64_t Column, Severity Level) {
  Current = {Line, Column, Level};
  Text.Clear();
  return Text;
}

void EventFileCheck::Send() {
  if (Current.Level == Severity::Warning) ++Summary.Warnings;
  if (Current.Level == Severity::Error) ++Summary.Errors;
  Sink->Take({Current.Line, Current.Column, Current.Level, Text.View()});
}

void EventFileCheck::Feed(std::string_view Block) {
  BytesFed += Block.size();
  CutLines(Cutter, Block, Take);
}

CheckSummary EventFileCheck::Finish() {
  FinishLines(Cutter, Take);
  if (FirstPassedOver != 0) {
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
    const std::uint64_t Place = BytesFed == 0 ? 0 : 1;
    Begin(Place, Place, Severity::Warning).Put("no event line: tarquel writes a schedule of ten empty slots");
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
    CtrlZLine = Line.Number;
    CtrlZColumn = Line.Length + 1;
    CtrlZOffset = Line.Offset + Line.Length;
  }
  if (Line.Kind == LineKind::Event || Line.Kind == LineKind::PassedOver) {
    AnyEventLine = true;
    ++EventLines;
  }
  if (Line.Kind == LineKind::Event) JudgeEvent(Line);
  if (Line.Kind == LineKind::PassedOver) JudgePassedOver(Line);
}

void EventFileCheck::PutFault(TextWriter& Out, const LineCheck& Check) {
  Out.Put(FaultMessage(Check));
  Out.Put(": ");
  if (Check.Fault == LineFault::MissingLevel) PutMissingLevelReason(Out, Check.TimeToken);
  if (Check.Fault == LineFault::BadLevel) PutLevelReason(Out, Check);
  if (Check.Fault == LineFault::BadTime) PutTimeReason(Out, Check.TimeToken, Check.Time);
}

void EventFileCheck::JudgePassedOver(const CutLine& Line) {
  const std::uint64_t TimeColumn = WordPosition(1, 1, Line.Head);
  const std::uint64_t Column = TimeColumn == 0 ? 1 : TimeColumn;
  if (FirstPassedOver == 0) {
    FirstPassedOver = Line.Number;
    FirstPassedColumn = Column;
  }
  LastPassedOver = Line.Number;
  // tarquel never reads it, but the user may mean it to count: its faults
  // are told now rather than once the lines before it are gone.
  const LineCheck Check = CheckEventLine(Line.Head);
  if (Check.Fault != LineFault::None) {
    const std::uint64_t LevelColumn = WordPosition(1, 2, Line.Head);
    TextWriter& Out = Begin(Line.Number, Check.Fault == LineFault::BadLevel ? LevelColumn : Column, Severity::Note);
    Out.Put("if it were taken: ");
    PutFault(Out, Check);
    Send();
  }
  GiveHints(Line, Check, Column);
}

void EventFileCheck::GiveHints(const CutLine& Line, const LineCheck& Check, std::uint64_t TimeColumn) {
  const std::string_view Head = Line.Head.View();
  if (const std::string_view Mark = CommentAttempt(Head); !Mark.empty()) {
    TextWriter& Out = Begin(Line.Number, 1, Severity::Note);
    Out.Put("a comment starts with ';' in the first column; a line that starts with ");
    PutRawQuoted(Out, Mark);
    Out.Put(" is an event line");
    Send();
  } else if (Line.Number == 1 && Head.starts_with(ByteOrderMark) &&
             Head.substr(ByteOrderMark.size()).starts_with(';')) {
    Begin(Line.Number, 1, Severity::Note)
        .Put("a comment starts with ';' in the first column, and here the byte order mark stands before it");
    Send();
  }
  const bool TimeFaulty = Check.Fault == LineFault::BadTime ||
                          (Check.Fault == LineFault::BadLevel && ReadTime(Check.TimeToken).Fault != TimeFault::None);
  if (!TimeFaulty) return;
  TextWriter& Out = Begin(Line.Number, TimeColumn, Severity::Note);
  const TimeReading Time = ReadTime(Check.TimeToken);
  if (Time.Fault == TimeFault::HourRange && Time.Hour == LastHour + 1) {
    Out.Put("midnight is 0:00, the start of the day; there is no 24:");
    PutNumber(Out, static_cast<std::uint64_t>(Time.Minute), 2, '0');
    Send();
  } else if (PutTwelveHourHint(Out, Check.TimeToken) || PutSeparatorHint(Out, Check.TimeToken)) {
    Send();
  }
}

void EventFileCheck::CompareWithTaken(const CutLine& Line, const EventSlot& Event, std::uint64_t TimeColumn) {
  for (std::size_t I = 0; I < TakenCount; ++I) {
    const TakenLine& Earlier = Taken[I];
    const bool SameLine = Earlier.Head == Line.Head;
    if (!SameLine && Earlier.Event.Minutes != Event.Minutes) continue;
    TextWriter& Out = Begin(Line.Number, TimeColumn, Severity::Warning);
    if (SameLine) {
      Out.Put("the same event line as line ");
      PutNumber(Out, Earlier.Number);
      Out.Put(": Kivo gets this event twice");
    } else {
      Out.Put("the same time, ");
      PutTime(Out, Event.Minutes / 60, Event.Minutes % 60);
      Out.Put(", as line ");
      PutNumber(Out, Earlier.Number);
      Out.Put(": two events are due at once");
    }
    Send();
    return;
  }
}

void EventFileCheck::JudgeEvent(const CutLine& Line) {
  const ShortText& Head = Line.Head;
  const LineCheck Check = CheckEventLine(Head);
  const std::uint64_t TimeColumn = WordPosition(1, 1, Head);
  const std::uint64_t LevelColumn = WordPosition(1, 2, Head);
  if (Check.Fault == LineFault::None) {
    Summary.Table[Line.Slot - 1] = Check.Event;
    ++Summary.Events;
    CompareWithTaken(Line, Check.Event, TimeColumn);
    Taken[TakenCount++] = {Line.Number, Head, Check.Event};
  } else {
    const std::uint64_t Column = Check.Fault == LineFault::BadLevel ? LevelColumn : (TimeColumn == 0 ? 1 : TimeColumn);
    TextWriter& Out = Begin(Line.Number, Column, Severity::Error);
    const ShortText Message = FaultMessage(Check);
    PutFault(Out, Check);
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
    GiveHints(Line, Check, TimeColumn == 0 ? 1 : TimeColumn);
  }
  JudgeWords(Line, Check.TimeToken, TimeColumn, Check.LevelToken, LevelColumn);
}

void EventFileCheck::JudgeWords(const CutLine& Line, std::string_view TimeWord, std::uint64_t TimeColumn,
                                std::string_view LevelWord, std::uint64_t LevelColumn) {
  const std::string_view Head = Line.Head.View();
  const std::size_t FirstBlank = Head.find_first_not_of(Blank);
  if (FirstBlank != 0 && FirstBlank != std::string_view::npos && Head[FirstBlank] == CommentMark) {
    Begin(Line.Number, FirstBlank + 1, Severity::Warning)
        .Put("only a ';' in the first column starts a comment; this line is an event line");
    Send();
  }
  // Tabs and other bytes that cannot be seen, in the two words that count.
  const std::size_t MarkEnd = Line.Number == 1 && Head.starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
  bool TabTold = false;
  const std::array<std::pair<std::string_view, std::uint64_t>, 2> Words = {
      {{TimeWord, TimeColumn}, {LevelWord, LevelColumn}}};
  for (const auto& [Word, WordColumn] : Words) {
    bool OtherTold = false;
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
  if (Line.Length > ShortText::MaxLength) {
    TextWriter& Out = Begin(Line.Number, ShortText::MaxLength + 1, Severity::Warning);
    Out.Put("the line is ");
    PutNumber(Out, Line.Length);
    Out.Put(" bytes long; only the first 255 count");
    Send();
  }
}

void PutFinding(TextWriter& Out, std::string_view FileName, const Finding& Found) {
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
