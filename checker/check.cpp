// SPDX-License-Identifier: MIT
#include "checker/check.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/fatal.h"
#include "schedule/event_parser.h"
#include "text/words.h"

namespace {

constexpr std::string_view ProgramName = "tarquel-check";
constexpr std::string_view VersionText = "tarquel-check " TARQUEL_VERSION "\n";
constexpr std::string_view UsageText =
    "Usage: tarquel-check FILE...\n"
    "Reads each Tarquel event file FILE (such as qarl.cfg) as tarquel does and\n"
    "reports every fault and trap in it at once, one per line, as\n"
    "FILE:LINE:COLUMN: error|warning|note: TEXT, then a count for each file.\n"
    "Exits with 0 when tarquel would compile every FILE, 1 when it would reject\n"
    "one, and 2 when a FILE cannot be read. The files are only read.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n";
constexpr int RejectedStatus = 1;
constexpr int TroubleStatus = 2;
constexpr std::size_t BlockSize = std::size_t{128} * 1024;

constexpr char Blank = ' ';
constexpr char Tab = '\t';
constexpr char CommentMark = ';';
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

constexpr std::string_view FirstFaultNote = "tarquel stops at this line, the first fault, with this message";
constexpr std::string_view LevelRange = "the errorlevel is 0 to 255";
constexpr std::string_view TimeForm = "a time is H:MM or HH:MM";

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }
bool IsHexDigit(char Ch) { return IsDigit(Ch) || (Ch >= 'A' && Ch <= 'F') || (Ch >= 'a' && Ch <= 'f'); }
bool IsPrintable(char Ch) { return Ch >= ' ' && Ch <= '~'; }

std::string Quoted(std::string_view Word) {
  std::string Text(1, '\'');
  Text.append(Word);
  Text += '\'';
  return Text;
}

/// "'X' is not ..." for the first byte X of Text that Allowed refuses, or an
/// empty text when there is none.
template <typename Test>
std::string FirstRefused(std::string_view Text, Test Allowed, std::string_view IsNot) {
  const auto Refused = std::find_if_not(Text.begin(), Text.end(), Allowed);
  if (Refused == Text.end()) return {};
  return Quoted({&*Refused, 1}) + std::string(IsNot);
}

std::string Plural(std::uint64_t Count, std::string_view One, std::string_view Many) {
  return std::to_string(Count) + " " + std::string(Count == 1 ? One : Many);
}

/// Why the compiler rejects the level word Token, which is not empty.
std::string LevelReason(std::string_view Token) {
  std::int32_t Value = 0;
  if (ParseNumber(Token, Value)) return std::string(LevelRange);
  std::size_t P = 0;
  if (Token[P] == '+' || Token[P] == '-') ++P;
  if (P == Token.size()) return "a sign needs digits after it; " + std::string(LevelRange);
  const std::string_view Digits = Token.substr(P);
  if (Digits.size() > 2 && Digits[0] == '0' && (Digits[1] == 'x' || Digits[1] == 'X')) {
    bool AllHex = true;
    for (const char Ch : Digits.substr(2)) AllHex = AllHex && IsHexDigit(Ch);
    if (AllHex) return "write hexadecimal as " + std::string(Token.substr(0, P)) + "$" + std::string(Digits.substr(2));
  }
  if (Digits[0] == '$') {
    if (Digits.size() == 1) return "'$' needs hexadecimal digits after it; " + std::string(LevelRange);
    const std::string Refused = FirstRefused(Digits.substr(1), IsHexDigit, " is not a hexadecimal digit; ");
    return Refused + std::string(LevelRange);  // all digits: more than 32 bits
  }
  return FirstRefused(Digits, IsDigit, " is not a digit; ") + std::string(LevelRange);  // or beyond 2^31 - 1
}

/// Why the compiler rejects the time word Token, or an empty text when it
/// would not.
std::string TimeReason(std::string_view Token) {
  if (Token.size() > LongestTime) return "more than 5 characters; " + std::string(TimeForm);
  const bool ColonSecond = Token.size() >= 2 && Token[1] == ':';
  const bool ColonThird = Token.size() >= 3 && Token[2] == ':';
  if (!ColonSecond && !ColonThird) return "no ':' in the 2nd or 3rd place; " + std::string(TimeForm);
  const auto IsTimeByte = [](char Ch) { return IsDigit(Ch) || Ch == ':'; };
  if (std::string Refused = FirstRefused(Token, IsTimeByte, " is not a digit; "); !Refused.empty()) {
    return Refused + std::string(TimeForm);
  }
  const std::size_t Colon = Token.find(':');
  const std::string_view HourText = Token.substr(0, Colon);
  const std::string_view MinuteText = Token.substr(Colon + 1);
  if (MinuteText.find(':') != std::string_view::npos) return "more than one ':'; " + std::string(TimeForm);
  std::int32_t Hour = 0;
  std::int32_t Minute = 0;
  if (!HourText.empty()) (void)ParseNumber(HourText, Hour);
  if (!MinuteText.empty()) (void)ParseNumber(MinuteText, Minute);
  if (Hour > LastHour && Minute > LastMinute) return "the hour is 0 to 23 and the minute 0 to 59";
  if (Hour > LastHour) return "the hour is 0 to 23";
  if (Minute > LastMinute) return "the minute is 0 to 59";
  return {};
}

/// Why the compiler finds no level word on Line, whose first word is
/// TimeToken.
std::string MissingLevelReason(std::string_view TimeToken) {
  if (TimeToken.empty()) return "the line holds only blanks, and only an empty line is passed over";
  return "no errorlevel after " + Quoted(TimeToken) + "; an event line is a time, a space and an errorlevel";
}

/// Whether the compiler rejects TimeToken as a time, asked of the parser
/// itself with a level that is surely good. A token too long for the line
/// is too long for a time, and is cut where that verdict stays the same.
bool TimeIsFaulty(const ShortText& TimeToken) {
  try {
    EventTable Scratch{};
    ParseEventLine(ShortText(TimeToken.View().substr(0, LongestTime + 1)) + " 0", Scratch, 1);
  } catch (const FatalStop&) {
    return true;
  }
  return false;
}

/// Where a word stands on a line: its first column and its bytes.
struct WordAt {
  std::uint64_t Column;  // from 1; 0 when the word does not exist
  ShortText Bytes;
};

WordAt Word(const ShortText& Line, std::uint8_t Number) {
  return {WordPosition(1, Number, Line), ExtractWords(Line, Number, 1)};
}

}  // namespace

EventFileCheck::EventFileCheck() : Reader{.Table = &Report.Table, .Observer = this} { ClearEventTable(Report.Table); }

void EventFileCheck::Feed(std::string_view Block) {
  BytesFed += Block.size();
  FeedEventBytes(Reader, Block);
}

CheckReport EventFileCheck::Finish() {
  FinishEventBytes(Reader);
  if (CtrlZLine != 0 && CtrlZOffset + 1 < BytesFed) {
    const std::uint64_t Unread = BytesFed - CtrlZOffset - 1;
    Report.Diagnostics.push_back({CtrlZLine, CtrlZColumn, Severity::Warning,
                                  "a Ctrl-Z ends the file here; the " + Plural(Unread, "byte", "bytes") +
                                      (Unread == 1 ? " after it is" : " after it are") + " not read"});
    ++Report.Warnings;
  }
  if (!AnyEventLine) {
    const std::uint64_t Place = BytesFed == 0 ? 0 : 1;
    Report.Diagnostics.push_back(
        {Place, Place, Severity::Warning, "no event line: tarquel writes a schedule of ten empty slots"});
    ++Report.Warnings;
  }
  return std::move(Report);
}

void EventFileCheck::Add(const CutLine& Line, std::uint64_t Column, Severity Level, std::string Text) {
  Report.Diagnostics.push_back({Line.Number, Column, Level, std::move(Text)});
  if (Level == Severity::Warning) ++Report.Warnings;
  if (Level == Severity::Error) ++Report.Errors;
}

void EventFileCheck::SeeLine(const CutLine& Line) {
  const std::string_view Head = Line.Head.View();
  if (Line.Number == 1 && Head.starts_with(ByteOrderMark)) {
    Add(Line, 1, Severity::Warning,
        "the file starts with a UTF-8 byte order mark, " + Quoted(ByteOrderMark) +
            ", which tarquel reads as bytes of the first line");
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
    Add(Line, Column == 0 ? 1 : Column, Severity::Warning,
        "only the first ten event lines are taken; this one is passed over unchecked");
  }
}

void EventFileCheck::JudgeEvent(const CutLine& Line) {
  const ShortText& Head = Line.Head;
  const WordAt Time = Word(Head, 1);
  const WordAt Level = Word(Head, 2);
  try {
    ParseEventLine(Head, Report.Table, Line.Slot);
    ++Report.Events;
  } catch (const FatalStop& Stop) {
    const std::string_view Message = Stop.Message.View();
    std::uint64_t Column = Time.Column == 0 ? 1 : Time.Column;
    std::string Reason;
    if (Message == MissingLevelMessage) {
      Reason = MissingLevelReason(Time.Bytes.View());
    } else if (Message.starts_with(BadLevelMessage)) {
      Column = Level.Column;
      Reason = LevelReason(Level.Bytes.View());
    } else {
      Reason = TimeReason(Time.Bytes.View());
    }
    const bool First = Report.Errors == 0;
    Add(Line, Column, Severity::Error, std::string(Message) + ": " + Reason);
    if (First) {
      Report.FirstFaultSlot = Line.Slot;
      Report.FirstFaultLine = Line.Number;
      Report.FirstFaultMessage = Message;
      Report.FirstFaultIndex = Report.Diagnostics.size() - 1;
      Add(Line, Column, Severity::Note, std::string(FirstFaultNote));
    }
    if (Message.starts_with(BadLevelMessage) && TimeIsFaulty(Time.Bytes)) {
      Add(Line, Time.Column, Severity::Note,
          "the time " + Quoted(Time.Bytes.View()) + " is faulty too: " + TimeReason(Time.Bytes.View()));
    }
  }

  const std::size_t FirstBlank = Head.View().find_first_not_of(Blank);
  if (FirstBlank != 0 && FirstBlank != std::string_view::npos && Head[FirstBlank] == CommentMark) {
    Add(Line, FirstBlank + 1, Severity::Warning,
        "only a ';' in the first column starts a comment; this line is an event line");
  }
  // Tabs and other bytes that cannot be seen, in the two words that count.
  const std::size_t MarkEnd = Line.Number == 1 && Head.View().starts_with(ByteOrderMark) ? ByteOrderMark.size() : 0;
  bool TabTold = false;
  for (const WordAt* W : {&Time, &Level}) {
    bool OtherTold = false;
    for (std::size_t I = 0; W->Column != 0 && I < W->Bytes.Length(); ++I) {
      const char Ch = W->Bytes[I];
      const std::uint64_t Column = W->Column + I;
      if (Ch == Tab && !TabTold) {
        TabTold = true;
        Add(Line, Column, Severity::Warning,
            "a tab is no separator, only a space is; " + Quoted(W->Bytes.View()) + " is one word");
      } else if (Ch != Tab && !IsPrintable(Ch) && Column > MarkEnd && !OtherTold) {
        OtherTold = true;
        Add(Line, Column, Severity::Warning,
            Quoted(W->Bytes.View()) + " holds " + Quoted({&Ch, 1}) + ", a byte that is not printable ASCII");
      }
    }
  }
  if (Line.Length > ShortText::MaxLength) {
    Add(Line, ShortText::MaxLength + 1, Severity::Warning,
        "the line is " + std::to_string(Line.Length) + " bytes long; only the first 255 count");
  }
}

CheckReport CheckEventBytes(std::string_view Bytes) {
  EventFileCheck Check;
  Check.Feed(Bytes);
  return Check.Finish();
}

std::string Visible(std::string_view Bytes) {
  constexpr std::string_view HexDigits = "0123456789ABCDEF";
  std::string Text;
  for (const char Ch : Bytes) {
    const auto Byte = static_cast<unsigned char>(Ch);
    if (IsPrintable(Ch)) {
      Text += Ch;
    } else if (Ch == Tab) {
      Text += "\\t";
    } else {
      Text += "\\x";
      Text += HexDigits[Byte >> 4U];
      Text += HexDigits[Byte & 0xFU];
    }
  }
  return Text;
}

std::string FormatDiagnostic(std::string_view FileName, const Diagnostic& Finding) {
  constexpr std::array<std::string_view, 3> Names = {"error", "warning", "note"};
  std::string Text = Visible(FileName);
  if (Finding.Line != 0) {
    Text += ':';
    Text += std::to_string(Finding.Line);
    Text += ':';
    Text += std::to_string(Finding.Column);
  }
  Text += ": ";
  Text += Names[static_cast<std::size_t>(Finding.Level)];
  Text += ": ";
  Text += Visible(Finding.Text);
  Text += '\n';
  return Text;
}

std::string FormatSummary(std::string_view FileName, const CheckReport& Report) {
  return Visible(FileName) + ": " + Plural(Report.Events, "event", "events") + ", " +
         Plural(Report.Errors, "error", "errors") + ", " + Plural(Report.Warnings, "warning", "warnings") + "\n";
}

namespace {

int Put(NativeHandle Output, std::string_view Text) { return WriteLines(Output, Text); }

std::string ErrorText(int ErrorNumber) {
  std::array<char, 256> Room{};
  return std::string(ErrorReason(ErrorNumber, Room));
}

/// Reads the file Path through Check, or returns why it cannot be read.
std::string ReadInto(const char* Path, EventFileCheck& Check, std::vector<char>& Block) {
  const std::string Name = Quoted(Visible(Path));
  SystemFile File;
  if (const int Error = OpenForReading(Path, File); Error != 0) {
    if (Error == DirectoryError()) return Name + " is a directory, not an event file";
    return "cannot open " + Name + ": " + ErrorText(Error);
  }
  for (;;) {
    std::size_t Got = 0;
    if (const int Error = ReadBytes(File.Get(), Block, Got); Error != 0) {
      return "cannot read " + Name + ": " + ErrorText(Error);
    }
    if (Got == 0) break;
    Check.Feed({Block.data(), Got});
  }
  if (const int Error = File.Close(); Error != 0) return "cannot close " + Name + ": " + ErrorText(Error);
  return {};
}

}  // namespace

int RunCheck(std::span<const char* const> Arguments, NativeHandle Output, NativeHandle ErrorOutput) {
  std::vector<const char*> Files;
  bool OptionsEnd = false;
  for (const char* Argument : Arguments) {
    const std::string_view Text = Argument;
    if (OptionsEnd || !Text.starts_with('-')) {
      Files.push_back(Argument);
    } else if (Text == "--") {
      OptionsEnd = true;
    } else if (Text == "-h" || Text == "--help") {
      return Put(Output, UsageText) == 0 ? 0 : TroubleStatus;
    } else if (Text == "--version") {
      return Put(Output, VersionText) == 0 ? 0 : TroubleStatus;
    } else {
      (void)Put(ErrorOutput, std::string(ProgramName) + ": unknown option " + Quoted(Visible(Text)) +
                                 " (try 'tarquel-check --help')\n");
      return TroubleStatus;
    }
  }
  if (Files.empty()) {
    (void)Put(ErrorOutput, std::string(ProgramName) + ": expected an event file (try 'tarquel-check --help')\n");
    return TroubleStatus;
  }
  int Status = 0;
  std::vector<char> Block(BlockSize);
  for (const char* Path : Files) {
    EventFileCheck Check;
    if (const std::string Problem = ReadInto(Path, Check, Block); !Problem.empty()) {
      (void)Put(ErrorOutput, std::string(ProgramName) + ": " + Problem + "\n");
      Status = TroubleStatus;
      continue;
    }
    const CheckReport Report = Check.Finish();
    std::string Text;
    for (const Diagnostic& Finding : Report.Diagnostics) Text += FormatDiagnostic(Path, Finding);
    Text += FormatSummary(Path, Report);
    if (const int Error = Put(Output, Text); Error != 0) {
      (void)Put(ErrorOutput, std::string(ProgramName) + ": cannot write the report: " + ErrorText(Error) + "\n");
      return TroubleStatus;
    }
    if (Report.Errors != 0 && Status == 0) Status = RejectedStatus;
  }
  return Status;
}
