// SPDX-License-Identifier: MIT
// CheckEventLine on any line, against a plain reading of the line rules: the
// two words are the line's own first two, split at spaces; the level is read
// as the number rules read it and must be 0 to 255, and is judged before the
// time; the time is H:MM or HH:MM, hour 0 to 23, minute 0 to 59. An accepted
// line gives a whole event, which ParseEventLine stores in its own slot and
// nowhere else; a rejected line gives exactly the message of its fault, with
// the word it is about and no byte in it that moves a terminal.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/require.h"
#include "fuzz/simple_number.h"
#include "schedule/event_parser.h"
#include "schedule/line_check.h"

namespace {

/// The words of Line, split at spaces only, as plainly as it can be done.
std::vector<std::string_view> Words(std::string_view Line) {
  std::vector<std::string_view> Result;
  std::size_t Start = 0;
  for (std::size_t I = 0; I <= Line.size(); ++I) {
    if (I < Line.size() && Line[I] != ' ') continue;
    if (I > Start) Result.push_back(Line.substr(Start, I - Start));
    Start = I + 1;
  }
  return Result;
}

int DigitsValue(std::string_view Digits) {
  int Value = 0;
  for (const char Ch : Digits) Value = Value * 10 + (Ch - '0');
  return Value;
}

/// The time word read plainly, each rule in its turn.
TimeReading PlainTime(std::string_view Token) {
  if (Token.size() > 5) return {TimeFault::TooLong};
  if (Token.size() < 2 || Token.substr(1, 2).find(':') == std::string_view::npos) return {TimeFault::NoColon};
  const std::size_t Bad = Token.find_first_not_of("0123456789:");
  if (Bad != std::string_view::npos) return {TimeFault::NotADigit, Bad};
  if (std::count(Token.begin(), Token.end(), ':') > 1) return {TimeFault::ManyColons};
  const std::size_t Colon = Token.find(':');
  TimeReading Time{TimeFault::None, 0, DigitsValue(Token.substr(0, Colon)), DigitsValue(Token.substr(Colon + 1))};
  if (Time.Hour > 23 && Time.Minute > 59) Time.Fault = TimeFault::BothRange;
  if (Time.Hour > 23 && Time.Minute <= 59) Time.Fault = TimeFault::HourRange;
  if (Time.Hour <= 23 && Time.Minute > 59) Time.Fault = TimeFault::MinuteRange;
  return Time;
}

bool SameTime(const TimeReading& A, const TimeReading& B) {
  if (A.Fault != B.Fault) return false;
  if (A.Fault == TimeFault::NotADigit) return A.At == B.At;
  const bool FormRight = A.Fault == TimeFault::None || A.Fault == TimeFault::HourRange ||
                         A.Fault == TimeFault::MinuteRange || A.Fault == TimeFault::BothRange;
  return !FormRight || (A.Hour == B.Hour && A.Minute == B.Minute);
}

/// The length of the well-formed UTF-8 character at Text[At], or 0: decoded
/// to its code point, which must need exactly that many bytes and be no
/// surrogate and at most 10FFFF.
std::size_t CharacterLength(std::string_view Text, std::size_t At) {
  const auto Lead = static_cast<unsigned char>(Text[At]);
  const std::size_t Length = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : Lead >= 0xC0 ? 2 : 0;
  if (Length == 0 || Lead > 0xF7 || At + Length > Text.size()) return 0;
  std::uint32_t Point = Lead & (0x7FU >> Length);
  for (std::size_t K = 1; K < Length; ++K) {
    const auto Next = static_cast<unsigned char>(Text[At + K]);
    if ((Next & 0xC0U) != 0x80) return 0;
    Point = (Point << 6U) | (Next & 0x3FU);
  }
  const std::uint32_t Least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (Point < Least[Length] || Point > 0x10FFFF || (Point >= 0xD800 && Point <= 0xDFFF)) return 0;
  return Length;
}

/// Word with C0 controls, DEL, the two-byte C1 controls and the lone bytes
/// 80 to 9F written out: tab, line feed and carriage return by name, every
/// other one as \xHH.
std::string Visible(std::string_view Word) {
  std::string Result;
  const auto Hex = [&Result](unsigned char Byte) {
    Result += "\\x";
    Result += "0123456789ABCDEF"[Byte / 16];
    Result += "0123456789ABCDEF"[Byte % 16];
  };
  for (std::size_t I = 0; I < Word.size(); ++I) {
    const auto Byte = static_cast<unsigned char>(Word[I]);
    const std::size_t Length = Byte >= 0x80 ? CharacterLength(Word, I) : 1;
    if (Byte == '\t') {
      Result += "\\t";
    } else if (Byte == '\n') {
      Result += "\\n";
    } else if (Byte == '\r') {
      Result += "\\r";
    } else if (Byte < 0x20 || Byte == 0x7F || (Length == 0 && Byte <= 0x9F)) {
      Hex(Byte);
    } else if (Length == 2 && Byte == 0xC2 && static_cast<unsigned char>(Word[I + 1]) <= 0x9F) {
      Hex(Byte);
      Hex(static_cast<unsigned char>(Word[++I]));
    } else {
      const std::size_t Kept = Length == 0 ? 1 : Length;
      Result += Word.substr(I, Kept);
      I += Kept - 1;
    }
  }
  return Result;
}

/// No C0 control, no DEL, no C1 control in UTF-8 and no byte from 80 to 9F
/// outside a UTF-8 character.
bool MovesNoTerminal(std::string_view Text) {
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const auto Byte = static_cast<unsigned char>(Text[I]);
    if (Byte < 0x20 || Byte == 0x7F || (Byte >= 0x80 && Byte <= 0x9F)) return false;
    if (Byte < 0x80) continue;
    const std::size_t Length = CharacterLength(Text, I);
    if (Length == 2 && Byte == 0xC2 && static_cast<unsigned char>(Text[I + 1]) <= 0x9F) return false;
    if (Length > 1) I += Length - 1;
  }
  return true;
}

std::string Cut(const std::string& Text) { return Text.substr(0, 255); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size) {
  const ShortText Line = std::string_view(reinterpret_cast<const char*>(Data), Size);
  const std::vector<std::string_view> Word = Words(Line.View());
  const std::string_view TimeToken = Word.empty() ? std::string_view() : Word[0];
  const std::string_view LevelToken = Word.size() < 2 ? std::string_view() : Word[1];

  const LineCheck Check = CheckEventLine(Line);
  // The two words are views of the line's own bytes.
  Require(Check.TimeToken == TimeToken && Check.LevelToken == LevelToken);
  Require(TimeToken.empty() || Check.TimeToken.data() == TimeToken.data());
  Require(LevelToken.empty() || Check.LevelToken.data() == LevelToken.data());

  const NumberReading Level = SimpleReading(LevelToken);
  const bool LevelFits = Level.Fault == NumberFault::None && Level.Value >= 0 && Level.Value <= 255;
  const TimeReading Time = PlainTime(TimeToken);
  LineFault Expected = LineFault::None;
  if (LevelToken.empty()) {
    Expected = LineFault::MissingLevel;
  } else if (!LevelFits) {
    Expected = LineFault::BadLevel;
  } else if (Time.Fault != TimeFault::None) {
    Expected = LineFault::BadTime;
  }
  Require(Check.Fault == Expected);
  // What the checker explains a fault by: the level as read, and the time
  // once the level is good.
  if (!LevelToken.empty()) Require(SameReading(Check.Level, Level));
  if (LevelFits) Require(SameTime(Check.Time, Time));

  if (Expected == LineFault::None) {
    const EventSlot Event{static_cast<std::uint16_t>(Time.Hour * 60 + Time.Minute),
                          static_cast<std::uint8_t>(Level.Value), FilledState};
    Require(Check.Event == Event && Event.Minutes <= LastMinuteOfDay);
    const std::size_t Slot = 1 + Size % MaxEvents;
    CompiledEvents Into;
    ClearEventTable(Into.Table);
    ParseEventLine(Line, Slot, Into);
    Require(!Into.Faulty && Into.Events == Slot);
    for (std::size_t Other = 1; Other <= MaxEvents; ++Other) {
      Require(Into.Table[Other - 1] == (Other == Slot ? Event : EmptySlot));
    }
    return 0;
  }

  const ShortText Message = FaultMessage(Check);
  std::string Wanted = "Missing errorlevel speficification in one of your events.";
  if (Expected == LineFault::BadLevel) Wanted = Cut("Can't make sense of errorlevel '" + Visible(LevelToken) + "'");
  if (Expected == LineFault::BadTime) Wanted = Cut("Invalid time format '" + Visible(TimeToken) + "'");
  // A message cut to 255 bytes reaches the console without the character
  // the cut split (whose continuation bytes would stand alone).
  Require(Message.View() == Wanted &&
          MovesNoTerminal(Message.Length() == ShortText::MaxLength ? WithoutSplitCharacter(Message) : Message.View()));
  return 0;
}
