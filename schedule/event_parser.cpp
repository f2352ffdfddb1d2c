// SPDX-License-Identifier: MIT
#include "schedule/event_parser.h"

#include <cstdint>
#include <string_view>

#include "app/fatal.h"
#include "text/words.h"

namespace {

constexpr std::int32_t HighestLevel = 255;

[[noreturn]] void InvalidTime(const ShortText& TimeToken) { FatalError(ShortText(BadTimeMessage) + TimeToken + "'"); }

/// Reads one part of a time. An empty part means 0; any other part must be
/// a number, so that 1:2:3 is rejected rather than read as 1:00.
std::int32_t TimePart(std::string_view Part, const ShortText& TimeToken) {
  std::int32_t Value = 0;
  if (!Part.empty() && !ParseNumber(Part, Value)) InvalidTime(TimeToken);
  return Value;
}

}  // namespace

void ParseEventLine(const ShortText& Line, EventTable& Table, std::size_t EventCount) {
  const ShortText TimeToken = ExtractWords(Line, 1, 1);
  const ShortText LevelToken = ExtractWords(Line, 2, 1);

  // The level must be a number whose whole value lies in 0 to 255, so that
  // 65536 or $100FF is rejected rather than cut to its low 16 bits.
  if (LevelToken.Empty()) FatalError(MissingLevelMessage);
  std::int32_t Level = 0;
  if (!ParseNumber(LevelToken.View(), Level) || Level < 0 || Level > HighestLevel) {
    FatalError(ShortText(BadLevelMessage) + LevelToken + "'");
  }

  const std::string_view Time = TimeToken.View();
  if (Time.size() > LongestTime) InvalidTime(TimeToken);
  // The ":" stands in the 2nd or the 3rd place: H:MM or HH:MM.
  const bool ColonSecond = Time.size() >= 2 && Time[1] == ':';
  const bool ColonThird = Time.size() >= 3 && Time[2] == ':';
  if (!ColonSecond && !ColonThird) InvalidTime(TimeToken);
  for (const char Ch : Time) {
    if ((Ch < '0' || Ch > '9') && Ch != ':') InvalidTime(TimeToken);
  }
  const std::size_t Colon = Time.find(':');
  const std::int32_t Hour = TimePart(Time.substr(0, Colon), TimeToken);
  const std::int32_t Minute = TimePart(Time.substr(Colon + 1), TimeToken);
  if (Hour > LastHour || Minute > LastMinute) InvalidTime(TimeToken);

  Table[EventCount - 1] = {static_cast<std::uint16_t>(Hour * 60 + Minute), static_cast<std::uint8_t>(Level),
                           FilledState};
}
