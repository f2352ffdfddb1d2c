// SPDX-License-Identifier: MIT
#include "schedule/line_check.h"

#include "text/visible.h"

namespace {

bool IsTimeByte(char Ch) { return (Ch >= '0' && Ch <= '9') || Ch == ':'; }

}  // namespace

TimeReading ReadTime(std::string_view Token) {
  if (Token.size() > LongestTime) return {TimeFault::TooLong};
  // The ":" stands in the 2nd or the 3rd place: H:MM or HH:MM.
  const bool ColonSecond = Token.size() >= 2 && Token[1] == ':';
  const bool ColonThird = Token.size() >= 3 && Token[2] == ':';
  if (!ColonSecond && !ColonThird) return {TimeFault::NoColon};
  for (std::size_t I = 0; I < Token.size(); ++I) {
    if (!IsTimeByte(Token[I])) return {TimeFault::NotADigit, I};
  }
  // An empty part means 0; any other part must be a number, so that 1:2:3
  // is refused rather than read as 1:00. The hour part holds digits only.
  const std::size_t Colon = Token.find(':');
  const std::string_view MinuteText = Token.substr(Colon + 1);
  if (MinuteText.find(':') != std::string_view::npos) return {TimeFault::ManyColons};
  // Both parts are digits alone by now, at most three, so TextToNumber's
  // cut to 16 bits never counts.
  TimeReading Time;
  Time.Hour = TextToNumber(Token.substr(0, Colon));
  Time.Minute = TextToNumber(MinuteText);
  const bool HourPast = Time.Hour > LastHour;
  const bool MinutePast = Time.Minute > LastMinute;
  if (HourPast && MinutePast) Time.Fault = TimeFault::BothRange;
  if (HourPast != MinutePast) Time.Fault = HourPast ? TimeFault::HourRange : TimeFault::MinuteRange;
  return Time;
}

LineCheck CheckEventLine(const ShortText& Line) {
  LineCheck Check;
  Check.TimeToken = ExtractWords(Line, 1, 1);
  Check.LevelToken = ExtractWords(Line, 2, 1);
  if (Check.LevelToken.empty()) {
    Check.Fault = LineFault::MissingLevel;
    return Check;
  }
  Check.Level = ReadNumber(Check.LevelToken);
  if (Check.Level.Fault != NumberFault::None || Check.Level.Value < 0 || Check.Level.Value > HighestLevel) {
    Check.Fault = LineFault::BadLevel;
    return Check;
  }
  Check.Time = ReadTime(Check.TimeToken);
  if (Check.Time.Fault != TimeFault::None) {
    Check.Fault = LineFault::BadTime;
    return Check;
  }
  Check.Event = {static_cast<std::uint16_t>(Check.Time.Hour * 60 + Check.Time.Minute),
                 static_cast<std::uint8_t>(Check.Level.Value), FilledState};
  return Check;
}

ShortText FaultMessage(const LineCheck& Check) {
  switch (Check.Fault) {
    case LineFault::MissingLevel:
      return MissingLevelMessage;
    case LineFault::BadLevel:
      return ShortText(BadLevelMessage) + VisibleWord(Check.LevelToken) + "'";
    case LineFault::BadTime:
    case LineFault::None:
      break;
  }
  return ShortText(BadTimeMessage) + VisibleWord(Check.TimeToken) + "'";
}
