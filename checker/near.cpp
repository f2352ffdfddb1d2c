// SPDX-License-Identifier: MIT
#include "checker/near.h"

#include <algorithm>
#include <array>

#include "schedule/line_check.h"
#include "text/words.h"

namespace {

bool IsDigit(char Ch) { return Ch >= '0' && Ch <= '9'; }
bool IsHexDigit(char Ch) { return IsDigit(Ch) || (Ch >= 'A' && Ch <= 'F') || (Ch >= 'a' && Ch <= 'f'); }
bool IsLetterOrDigit(char Ch) { return IsDigit(Ch) || (LowerAscii(Ch) >= 'a' && LowerAscii(Ch) <= 'z'); }
/// The bytes that may stand, by mistake, where a space parts two words.
bool IsSeparator(char Ch) { return Ch == ',' || Ch == ';' || Ch == '.' || Ch == '\t'; }

bool IsGoodTime(std::string_view Word) { return !Word.empty() && ReadTime(Word).Fault == TimeFault::None; }
bool IsGoodLevel(std::string_view Word) {
  const NumberReading Level = ReadNumber(Word);
  return !Word.empty() && Level.Fault == NumberFault::None && Level.Value >= 0 && Level.Value <= HighestLevel;
}

/// The value of Text when it is one or two decimal digits, else -1.
std::int32_t SmallNumber(std::string_view Text) {
  if (Text.empty() || Text.size() > 2) return -1;
  std::int32_t Value = 0;
  for (const char Ch : Text) {
    if (!IsDigit(Ch)) return -1;
    Value = Value * 10 + (Ch - '0');
  }
  return Value;
}

bool SameLetters(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    if (LowerAscii(A[I]) != B[I]) return false;
  }
  return true;
}

/// The am or pm that Word ends with, of those spellings, or an empty text.
std::string_view TwelveHourSuffix(std::string_view Word) {
  constexpr std::array<std::string_view, 6> Suffixes = {"a.m.", "p.m.", "am", "pm", "a", "p"};
  const auto* Found = std::find_if(Suffixes.begin(), Suffixes.end(), [&](std::string_view Suffix) {
    return Word.size() >= Suffix.size() && SameLetters(Word.substr(Word.size() - Suffix.size()), Suffix);
  });
  return Found == Suffixes.end() ? std::string_view() : Word.substr(Word.size() - Found->size());
}

/// The line's first word when it is written as other systems start a
/// comment ("#", "//", "--", "::", "rem" in any case), or an empty text.
std::string_view CommentHabitMark(std::string_view Line) {
  for (const std::string_view Mark : {"#", "//", "--", "::"}) {
    if (Line.starts_with(Mark)) return Mark;
  }
  if (Line.size() >= 3 && SameLetters(Line.substr(0, 3), "rem") &&
      (Line.size() == 3 || Line[3] == ' ' || Line[3] == '\t')) {
    return Line.substr(0, 3);
  }
  return {};
}

/// Adds the edit that puts Insert in place of Length bytes at Offset of the
/// words; the edits come in the order of their places.
void Edit(NearReading& Near, std::size_t Offset, std::size_t Length, std::string_view Insert) {
  NearEdit& Next = Near.Edits[Near.EditCount++];
  Next.Offset = static_cast<std::uint8_t>(Offset);
  Next.Length = static_cast<std::uint8_t>(Length);
  Next.Inserted = static_cast<std::uint8_t>(Insert.copy(Next.Insert.data(), Next.Insert.size()));
}

/// Whether the words Words, read as Near reads them, pass Good.
bool ReadsAs(std::string_view Words, const NearReading& Near, bool (*Good)(std::string_view)) {
  FixedText<24> Read;
  std::size_t Size = Words.size();
  for (std::size_t I = 0; I < Near.EditCount; ++I) Size = Size - Near.Edits[I].Length + Near.Edits[I].Inserted;
  if (Size >= 24) return false;
  PutFixed(Read, Words, Near);
  return Good(Read.View());
}

/// Reads Clock, a time of a 12-hour clock without its am or pm (3, 12,
/// 6:15), as the 24-hour time it is with Suffix, which takes the Length
/// bytes of the words; false when it is none.
bool ReadTwelveHour(std::string_view Clock, std::string_view Suffix, std::size_t Length, NearReading& Near) {
  const std::size_t Colon = Clock.find(':');
  const std::int32_t Hour = SmallNumber(Clock.substr(0, Colon));
  const std::int32_t Minute = Colon == std::string_view::npos ? 0 : SmallNumber(Clock.substr(Colon + 1));
  if (Suffix.empty() || Hour < 1 || Hour > 12 || Minute < 0 || Minute > LastMinute ||
      (Colon != std::string_view::npos && Clock.size() - Colon != 3)) {
    return false;
  }
  FixedText<6> Time;
  PutTime(Time, Hour % 12 + (LowerAscii(Suffix[0]) == 'p' ? 12 : 0), Minute);
  Near.Rule = NearRule::TwelveHour;
  Near.Length = Length;
  Edit(Near, 0, Length, Time.View());
  return true;
}

/// Whether Word reads as a time of a 12-hour clock with a lone 'a' (1a,
/// 9A) and also as a hexadecimal errorlevel of 0 to 255 written without
/// its '$' ($1A, $9A).
bool IsTimeOrLevel(std::string_view Word) {
  const std::string_view Suffix = TwelveHourSuffix(Word);
  NearReading Unused;
  if (Suffix.size() != 1 || LowerAscii(Suffix[0]) != 'a' ||
      !ReadTwelveHour(Word.substr(0, Word.size() - 1), Suffix, Word.size(), Unused)) {
    return false;
  }
  std::int32_t Value = 0;
  for (const char Ch : Word) {
    if (!IsHexDigit(Ch)) return false;
    Value = Value * 16 + (IsDigit(Ch) ? Ch - '0' : 10);
    if (Value > HighestLevel) return false;
  }
  return true;
}

/// The near reading of Word when a good time or level of Good bytes stands
/// before its other bytes, which start with no letter or digit.
bool ReadTrailing(std::string_view Word, std::size_t Good, NearReading& Near) {
  if (Good == 0 || Good >= Word.size() || IsLetterOrDigit(Word[Good])) return false;
  const char Ch = Word[Good];
  const std::string_view Rest = Word.substr(Good + 1);
  Near.Good = Good;
  Near.Mark = Ch;
  if (IsSeparator(Ch) && Rest.empty()) {
    Near.Rule = NearRule::StraySeparator;
    Edit(Near, Good, 1, "");
    return true;
  }
  // A separator before a number stands for the space; any other byte
  // begins a remark, which keeps it.
  Near.Rule = NearRule::SpaceMissing;
  Edit(Near, Good, IsSeparator(Ch) && (IsDigit(Rest[0]) || Rest[0] == '$' || Rest[0] == '+') ? 1 : 0, " ");
  return true;
}

/// Reads O and o in Word as 0, l and I as 1, when one or two stand there.
void ReadLetters(std::string_view Word, NearReading& Near) {
  for (std::size_t I = 0; I < Word.size(); ++I) {
    const char Ch = Word[I];
    const char* Digit = Ch == 'O' || Ch == 'o' ? "0" : (Ch == 'l' || Ch == 'I' ? "1" : nullptr);
    if (Digit == nullptr) continue;
    if (Near.EditCount == Near.Edits.size()) {
      Near.EditCount = 0;
      return;
    }
    if (Near.EditCount == 0) Near.Mark = Ch;
    Edit(Near, I, 1, Digit);
  }
}

/// A stray separator before Word's good rest.
bool ReadLeading(std::string_view Word, bool (*Good)(std::string_view), NearReading& Near) {
  if (!IsSeparator(Word[0]) || !Good(Word.substr(1))) return false;
  Near.Rule = NearRule::StraySeparator;
  Near.Mark = Word[0];
  Near.Good = 0;
  Edit(Near, 0, 1, "");
  return true;
}

/// The near readings of a faulty time word, Word, alone.
bool ReadTimeWord(std::string_view Word, NearReading& Near) {
  Near.Length = Word.size();
  const std::string_view Suffix = TwelveHourSuffix(Word);
  if (ReadTwelveHour(Word.substr(0, Word.size() - Suffix.size()), Suffix, Word.size(), Near)) return true;
  if (ReadTime(Word).Fault == TimeFault::HourRange && Word.starts_with("24:")) {
    Near.Rule = NearRule::Midnight;
    Edit(Near, 0, 2, "0");
    return true;
  }
  if (const std::size_t Last = Word.rfind(':');
      Last != std::string_view::npos && Word.size() - Last == 3 && IsGoodTime(Word.substr(0, Last)) &&
      SmallNumber(Word.substr(Last + 1)) >= 0 && SmallNumber(Word.substr(Last + 1)) <= LastMinute) {
    // Seconds: ':00' leaves the minute as it is; any other has no one meaning.
    Near.Rule = NearRule::Seconds;
    if (Word.ends_with(":00")) Edit(Near, Last, 3, "");
    return true;
  }
  std::size_t Zeros = 0;
  while (Zeros < Word.size() && Word.substr(Zeros).find(':') > 2 && Word[Zeros] == '0') ++Zeros;
  if (Zeros > 0 && IsGoodTime(Word.substr(Zeros))) {
    Near.Rule = NearRule::LeadingZeros;
    Edit(Near, 0, Zeros, "");
    return true;
  }
  ReadLetters(Word, Near);
  if (Near.EditCount != 0 && ReadsAs(Word, Near, IsGoodTime)) {
    Near.Rule = NearRule::LetterForDigit;
    return true;
  }
  Near.EditCount = 0;
  for (const std::size_t At : {std::size_t{1}, std::size_t{2}}) {
    if (Word.size() != At + 3 || std::string_view(".,hH;").find(Word[At]) == std::string_view::npos) continue;
    Edit(Near, At, 1, ":");
    if (ReadsAs(Word, Near, IsGoodTime)) {
      Near.Rule = NearRule::Separator;
      return true;
    }
    Near.EditCount = 0;
  }
  if (ReadLeading(Word, IsGoodTime, Near)) return true;
  const std::size_t Good = Word.find_first_not_of("0123456789:");
  return Good != std::string_view::npos && IsGoodTime(Word.substr(0, Good)) && ReadTrailing(Word, Good, Near);
}

/// The near readings of a faulty level word, Word.
bool ReadLevelWord(std::string_view Word, NearReading& Near) {
  Near.Length = Word.size();
  const std::size_t Sign = Word[0] == '+' || Word[0] == '-' ? 1 : 0;
  const std::string_view Digits = Word.substr(Sign);
  if (Digits.empty()) return false;
  std::string_view Body;
  std::size_t Mark = 0;  // the bytes of the notation before the digits
  for (const std::string_view Prefix : {"0x", "0X", "#", "&H", "&h", "16#"}) {
    if (Digits.size() > Prefix.size() && Digits.starts_with(Prefix)) {
      Mark = Prefix.size();
      Body = Digits.substr(Mark);
      if (Prefix == "16#" && Body.size() > 1 && Body.ends_with('#')) Body.remove_suffix(1);
      break;
    }
  }
  if (const std::string_view Hex = Digits.substr(0, Digits.size() - 1);
      Body.empty() && !Hex.empty() && LowerAscii(Digits.back()) == 'h' && IsDigit(Digits[0]) &&
      Hex.find_first_not_of("0123456789ABCDEFabcdef") == std::string_view::npos) {
    Body = Hex;
  }
  bool Alphanumeric = !Body.empty();
  for (const char Ch : Body) Alphanumeric = Alphanumeric && IsLetterOrDigit(Ch);
  if (Alphanumeric) {
    Near.Rule = NearRule::Hexadecimal;
    Edit(Near, Sign, Mark, "$");
    if (Mark + Body.size() < Digits.size()) Edit(Near, Word.size() - 1, 1, "");
    for (const char Ch : Body) {
      if (!IsHexDigit(Ch) && Near.Mark == 0) Near.Mark = Ch;
    }
    return true;
  }
  if (Word[0] == '-' && ReadNumber(Word).Fault == NumberFault::None) {
    Near.Rule = NearRule::Sign;
    return true;
  }
  ReadLetters(Word, Near);
  if (Near.EditCount != 0 && Word.find_first_of("0123456789") != std::string_view::npos &&
      ReadsAs(Word, Near, IsGoodLevel)) {
    Near.Rule = NearRule::LetterForDigit;
    return true;
  }
  Near.EditCount = 0;
  Near.Mark = 0;
  if (ReadLeading(Word, IsGoodLevel, Near)) return true;
  std::size_t Good = Digits.starts_with('$') ? 1 : 0;
  while (Sign + Good < Word.size() && (Digits[0] == '$' ? IsHexDigit(Digits[Good]) : IsDigit(Digits[Good]))) ++Good;
  return Sign + Good < Word.size() && IsGoodLevel(Word.substr(0, Sign + Good)) && ReadTrailing(Word, Sign + Good, Near);
}

}  // namespace

void PutTime(TextWriter& Out, std::int32_t Hour, std::int32_t Minute) {
  PutClockTime(Out, static_cast<std::uint64_t>(Hour), static_cast<std::uint64_t>(Minute));
}

void PutFixed(TextWriter& Out, std::string_view Words, const NearReading& Near) {
  std::size_t At = 0;
  for (std::size_t I = 0; I < Near.EditCount; ++I) {
    const NearEdit& Change = Near.Edits[I];
    Out.Put(Words.substr(At, Change.Offset - At));
    Out.Put({Change.Insert.data(), Change.Inserted});
    At = Change.Offset + Change.Length;
  }
  Out.Put(Words.substr(At));
}

namespace {

/// Adds Near to Found, unless its words reach the 255th byte, where the
/// line is cut and the word may go on.
void Keep(LineReadings& Found, const NearReading& Near) {
  if (Near.At + Near.Length < ShortText::MaxLength) Found.Near[Found.Count++] = Near;
}

/// The readings of Line, which starts like a comment of another system or
/// has blanks before its ';'; false when it does neither.
bool ReadCommentLine(std::string_view Line, LineReadings& Found) {
  NearReading Near;
  if (const std::string_view Mark = CommentHabitMark(Line); !Mark.empty()) {
    Near.Rule = NearRule::CommentHabit;
    Near.Length = Mark.size();
    Edit(Near, 0, Mark.size(), ";");
  } else if (const std::size_t Lead = Line.find_first_not_of(" \t");
             Lead != std::string_view::npos && Lead > 0 && Line[Lead] == ';') {
    Near.Rule = NearRule::BlankBeforeMark;
    Near.Length = Lead + 1;
    Edit(Near, 0, Lead, "");
  } else {
    return false;
  }
  Keep(Found, Near);
  return true;
}

/// Where Word, a part of Line, starts in it.
std::size_t OffsetIn(const ShortText& Line, std::string_view Word) {
  return static_cast<std::size_t>(Word.data() - Line.CStr());
}

/// Reads a time made of two words, Time and Level: "6:15 pm", "5 45 3",
/// into TimeNear (whose At is set); the level is then the third word,
/// Third. Returns whether it did.
bool ReadTwoWordTime(const ShortText& Line, std::string_view Time, bool TimeFaulty, std::string_view Level,
                     std::string_view Third, NearReading& TimeNear) {
  if (Level.empty()) return false;
  const std::size_t Both = OffsetIn(Line, Level) + Level.size() - OffsetIn(Line, Time);
  if (TwelveHourSuffix(Level).size() == Level.size() && ReadTwelveHour(Time, Level, Both, TimeNear)) return true;
  const std::int32_t Hour = SmallNumber(Time);
  const std::int32_t Minute = SmallNumber(Level);
  if (!TimeFaulty || Hour < 0 || Hour > LastHour || Level.size() != 2 || Minute < 0 || Minute > LastMinute ||
      !IsGoodLevel(Third)) {
    return false;
  }
  TimeNear.Rule = NearRule::Separator;
  TimeNear.Length = Both;
  Edit(TimeNear, Time.size(), Both - Time.size() - Level.size(), ":");
  return true;
}

/// The reading, without a fix, of a line that reads two ways: a word that
/// is a time and a hexadecimal level, or a time where the level belongs.
/// Its Rule is None when the line reads one way. TimeNear is the time read
/// from two words, when TimeRead.
NearReading ReadTwoWays(const ShortText& Line, std::string_view Time, bool TimeFaulty, std::string_view Level,
                        bool LevelFaulty, bool TimeRead, const NearReading& TimeNear) {
  NearReading TwoWays;
  if (LevelFaulty && IsTimeOrLevel(Level)) {
    TwoWays.Rule = NearRule::TimeOrLevel;
    TwoWays.At = OffsetIn(Line, Level);
    TwoWays.Length = Level.size();
  } else if (NearReading AsTime;
             LevelFaulty && (Level.find(':') != std::string_view::npos || ReadTimeWord(Level, AsTime))) {
    TwoWays.Rule = NearRule::TwoTimes;
    TwoWays.At = OffsetIn(Line, Time);
    TwoWays.Length = OffsetIn(Line, Level) + Level.size() - OffsetIn(Line, Time);
    TwoWays.Good = TimeRead ? TimeNear.Length : Time.size();
  } else if (!TimeRead && TimeFaulty && IsTimeOrLevel(Time)) {
    TwoWays.Rule = NearRule::TimeOrLevel;
    TwoWays.At = OffsetIn(Line, Time);
    TwoWays.Length = Time.size();
  }
  return TwoWays;
}

/// Reads the faulty time word Time alone into TimeNear, keeping its At;
/// LevelGood says the line has a good level word.
/// A time word that holds the level too ("8:00,12") is read so only where
/// the line has no other level. Returns whether it did.
bool ReadOneWordTime(std::string_view Time, bool LevelGood, NearReading& TimeNear) {
  NearReading Read;
  if (!ReadTimeWord(Time, Read)) return false;
  if (Read.Rule == NearRule::SpaceMissing &&
      (!IsGoodLevel(Time.substr(Read.Good + Read.Edits[0].Length)) || LevelGood)) {
    return false;
  }
  Read.At = TimeNear.At;
  TimeNear = Read;
  return true;
}

/// Whether the near readings leave Line alone: empty, a comment, too long,
/// or holding a NUL, which is no text, so what it means is not guessed.
bool NotRead(const ShortText& Line, std::size_t Length) {
  return Line.Empty() || Line.View()[0] == ';' || Length > LongestFixedLine ||
         Line.View().find('\0') != std::string_view::npos;
}

/// The near readings of Line as it stands.
LineReadings ReadOnce(const ShortText& Line, std::size_t Length) {
  LineReadings Found;
  // The words of a comment are not read.
  if (NotRead(Line, Length) || ReadCommentLine(Line.View(), Found)) return Found;
  const LineCheck Check = CheckEventLine(Line);
  const std::string_view Time = Check.TimeToken;
  std::string_view Level = Check.LevelToken;
  if (Check.Fault == LineFault::None || Time.empty()) return Found;
  NearReading TimeNear;
  TimeNear.At = OffsetIn(Line, Time);
  const bool TimeFaulty = !IsGoodTime(Time);
  const std::string_view Third = ExtractWords(Line, 3, 1);
  bool TimeRead = ReadTwoWordTime(Line, Time, TimeFaulty, Level, Third, TimeNear);
  if (TimeRead) Level = Third;
  const bool LevelFaulty = !Level.empty() && !IsGoodLevel(Level);
  // The line reads two ways: no fix, and no other reading.
  if (const NearReading TwoWays = ReadTwoWays(Line, Time, TimeFaulty, Level, LevelFaulty, TimeRead, TimeNear);
      TwoWays.Rule != NearRule::None) {
    Keep(Found, TwoWays);
    return Found;
  }
  if (!TimeRead && TimeFaulty) TimeRead = ReadOneWordTime(Time, !Level.empty() && !LevelFaulty, TimeNear);
  if (TimeRead) Keep(Found, TimeNear);
  // Once the time word holds the level, the level word is a remark.
  if (NearReading Read;
      LevelFaulty && !(TimeRead && TimeNear.Rule == NearRule::SpaceMissing) && ReadLevelWord(Level, Read)) {
    Read.At = OffsetIn(Line, Level);
    Keep(Found, Read);
  }
  return Found;
}

}  // namespace

LineReadings ReadNearAll(const ShortText& Line, std::size_t Length) {
  LineReadings Found = ReadOnce(Line, Length);
  bool AnyFix = false;
  for (std::size_t I = 0; I < Found.Count; ++I) AnyFix = AnyFix || Found.Near[I].EditCount != 0;
  if (!AnyFix) return Found;
  // A fix is made only where it settles the line: where the fixed line would
  // have a fix of its own ("11a pm", "5 45,0 1"), that one would be a guess
  // built on the first, and the line keeps only its readings without a fix.
  ShortText Fixed;
  ShortTextWriter Out(Fixed);
  std::size_t At = 0;
  for (std::size_t I = 0; I < Found.Count; ++I) {
    const NearReading& Near = Found.Near[I];
    Out.Put(Line.View().substr(At, Near.At - At));
    PutFixed(Out, Line.View().substr(Near.At, Near.Length), Near);
    At = Near.At + Near.Length;
  }
  Out.Put(Line.View().substr(At));
  const LineReadings Again = ReadOnce(Fixed, Length - Line.View().size() + Fixed.View().size());
  bool Settled = true;
  for (std::size_t I = 0; I < Again.Count; ++I) Settled = Settled && Again.Near[I].EditCount == 0;
  if (Settled) return Found;
  LineReadings Kept;
  for (std::size_t I = 0; I < Found.Count; ++I) {
    if (Found.Near[I].EditCount == 0) Kept.Near[Kept.Count++] = Found.Near[I];
  }
  return Kept;
}

namespace {

constexpr std::string_view TwoWaysNote = ": the line reads two ways, and there is no fix to guess";
constexpr std::string_view SecondsReason = "a time has hours and minutes, and no seconds";

/// The reason a note gives for Rule where it is one text, else nothing.
std::string_view FixedReason(NearRule Rule) {
  switch (Rule) {
    case NearRule::Separator:
      return "the separator of hours and minutes is ':'";
    case NearRule::TwelveHour:
      return "times are on the 24-hour clock, with no am or pm";
    case NearRule::Hexadecimal:
      return "hexadecimal is written with '$'";
    case NearRule::LeadingZeros:
      return "leading zeros make the time longer than 5 characters";
    case NearRule::Midnight:
      return "there is no hour 24; midnight is 0:00, the start of the day";
    case NearRule::BlankBeforeMark:
      return "only a ';' in the first column starts a comment; this line is an event line";
    default:
      return {};
  }
}

/// The note of a line that reads two ways, Before the words concerned:
/// two times where a time and a level belong, or a word that reads as a
/// time and as a hexadecimal level.
void PutTwoWaysNote(TextWriter& Out, std::string_view Before, const NearReading& Near) {
  if (Near.Rule == NearRule::TwoTimes) {
    Out.Put("two times stand where a time and an errorlevel belong, '");
    Out.Put(Before.substr(0, Near.Good));
    Out.Put("' and '");
    Out.Put(Before.substr(Before.find_last_of(' ') + 1));
    Out.Put("'");
  } else {
    NearReading Clock;
    (void)ReadTwelveHour(Before.substr(0, Before.size() - 1), Before.substr(Before.size() - 1), Before.size(), Clock);
    Out.Put("'");
    Out.Put(Before);
    Out.Put("' reads as the time ");
    PutFixed(Out, Before, Clock);
    Out.Put(" and as the hexadecimal errorlevel $");
    Out.Put(Before);
  }
  Out.Put(TwoWaysNote);
}

}  // namespace

void PutNearNote(TextWriter& Out, const ShortText& Line, const NearReading& Near) {
  const std::string_view Before = Line.View().substr(Near.At, Near.Length);
  const std::string_view Mark(&Near.Mark, 1);
  switch (Near.Rule) {
    case NearRule::SpaceMissing:
      Out.Put("a space is missing after '");
      Out.Put(Before.substr(0, Near.Good));
      Out.Put("'");
      break;
    case NearRule::StraySeparator:
      Out.Put("a stray '");
      Out.Put(Mark);
      Out.Put("' stands beside '");
      PutFixed(Out, Before, Near);
      Out.Put("'");
      break;
    case NearRule::LetterForDigit:
      Out.Put("the letter '");
      Out.Put(Mark);
      Out.Put(Near.Mark == 'O' || Near.Mark == 'o' ? "' stands for the digit 0" : "' stands for the digit 1");
      break;
    case NearRule::Seconds:
      Out.Put(SecondsReason);
      if (Near.EditCount == 0) {
        Out.Put(": '");
        Out.Put(Before);
        Out.Put("' is not on a whole minute, and there is no fix to guess");
        return;
      }
      break;
    case NearRule::CommentHabit:
      Out.Put("a comment starts with ';' in the first column; a line that starts with '");
      Out.Put(Before);
      Out.Put("' is an event line");
      break;
    case NearRule::Sign:
      Out.Put("an errorlevel cannot be negative: '");
      Out.Put(Before);
      Out.Put("' is below 0, and there is no fix to guess");
      return;
    case NearRule::TwoTimes:
    case NearRule::TimeOrLevel:
      PutTwoWaysNote(Out, Before, Near);
      return;
    case NearRule::None:
      return;
    default:  // a reason of one text
      Out.Put(FixedReason(Near.Rule));
      break;
  }
  Out.Put(": write '");
  Out.Put(Before);
  Out.Put("' as '");
  PutFixed(Out, Before, Near);
  Out.Put("'");
  if (Near.Rule == NearRule::Hexadecimal && Near.Mark != 0) {
    Out.Put(", though '");
    Out.Put(Mark);
    Out.Put("' is not a hexadecimal digit");
  }
}
