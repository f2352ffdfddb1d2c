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
void PutRawQuoted(TextOut& Out, std::string_view Text) {
  Out.Put("'");
  Out.Put(Text);
  Out.Put("'");
}

/// "'X' is not ..." for the byte X at At of Word.
void PutRefused(TextOut& Out, std::string_view Word, std::size_t At, std::string_view IsNot) {
  PutRawQuoted(Out, Word.substr(At, 1));
  Out.Put(IsNot);
}

/// Why the compiler rejects the level word of Check, which is not empty.
void PutLevelReason(TextOut& Out, const LineCheck& Check) {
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
void PutTimeReason(TextOut& Out, std::string_view Token, const TimeReading& Time) {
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
void PutMissingLevelReason(TextOut& Out, std::string_view TimeToken) {
  if (TimeToken.empty()) {
    Out.Put("the line holds only blanks, and only an empty line is passed over");
    return;
  }
  Out.Put("no errorlevel after ");
  PutRawQuoted(Out, TimeToken);
  Out.Put("; an event line is a time, a space and an errorlevel");
}

}  // namespace

EventFileCheck::EventFileCheck(FindingSink& Findings) : Sink(&Findings) { ClearEventTable(Summary.Table); }

TextOut& EventFileCheck::Begin(std::uint64_t Line, std::uint64_t Column, Severity Level) {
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
  if (CtrlZLine != 0 && CtrlZOffset + 1 < BytesFed) {
    const std::uint64_t Unread = BytesFed - CtrlZOffset - 1;
    TextOut& Out = Begin(CtrlZLine, CtrlZColumn, Severity::Warning);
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
    TextOut& Out = Begin(Line.Number, 1, Severity::Warning);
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
  if (Line.Kind == LineKind::Event || Line.Kind == LineKind::PassedOver) AnyEventLine = true;
  if (Line.Kind == LineKind::Event) JudgeEvent(Line);
  if (Line.Kind == LineKind::PassedOver) {
    const std::uint64_t Column = WordPosition(1, 1, Line.Head);
    Begin(Line.Number, Column == 0 ? 1 : Column, Severity::Warning)
        .Put("only the first ten event lines are taken; this one is passed over unchecked");
    Send();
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
  } else {
    const std::uint64_t Column = Check.Fault == LineFault::BadLevel ? LevelColumn : (TimeColumn == 0 ? 1 : TimeColumn);
    TextOut& Out = Begin(Line.Number, Column, Severity::Error);
    const ShortText Message = FaultMessage(Check);
    Out.Put(Message);
    Out.Put(": ");
    if (Check.Fault == LineFault::MissingLevel) PutMissingLevelReason(Out, Check.TimeToken);
    if (Check.Fault == LineFault::BadLevel) PutLevelReason(Out, Check);
    if (Check.Fault == LineFault::BadTime) PutTimeReason(Out, Check.TimeToken, Check.Time);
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
        TextOut& Note = Begin(Line.Number, TimeColumn, Severity::Note);
        Note.Put("the time ");
        PutRawQuoted(Note, Check.TimeToken);
        Note.Put(" is faulty too: ");
        PutTimeReason(Note, Check.TimeToken, Time);
        Send();
      }
    }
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
        TextOut& Out = Begin(Line.Number, Column, Severity::Warning);
        Out.Put("a tab is no separator, only a space is; ");
        PutRawQuoted(Out, Word);
        Out.Put(" is one word");
        Send();
      } else if (Ch != Tab && !IsPrintable(Ch) && Column > MarkEnd && !OtherTold) {
        OtherTold = true;
        TextOut& Out = Begin(Line.Number, Column, Severity::Warning);
        PutRawQuoted(Out, Word);
        Out.Put(" holds ");
        PutRawQuoted(Out, {&Ch, 1});
        Out.Put(", a byte that is not printable ASCII");
        Send();
      }
    }
  }
  if (Line.Length > ShortText::MaxLength) {
    TextOut& Out = Begin(Line.Number, ShortText::MaxLength + 1, Severity::Warning);
    Out.Put("the line is ");
    PutNumber(Out, Line.Length);
    Out.Put(" bytes long; only the first 255 count");
    Send();
  }
}

void PutFinding(TextOut& Out, std::string_view FileName, const Finding& Found) {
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

void PutSummary(TextOut& Out, std::string_view FileName, const CheckSummary& Summary) {
  PutVisible(Out, FileName, Visibility::Ascii);
  Out.Put(": ");
  PutCount(Out, Summary.Events, "event", "events");
  Out.Put(", ");
  PutCount(Out, Summary.Errors, "error", "errors");
  Out.Put(", ");
  PutCount(Out, Summary.Warnings, "warning", "warnings");
  Out.Put("\n");
}
