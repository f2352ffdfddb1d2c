// SPDX-License-Identifier: MIT
#ifndef TARQUEL_SCHEDULE_LINE_CHECK_H
#define TARQUEL_SCHEDULE_LINE_CHECK_H

// The check of one event line, "time level [remarks]", as values: the
// event it gives, or which fault it has and the detail that explains it.
// The compiler stops at the fault; the checker explains it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "schedule/schedule_codec.h"
#include "text/short_text.h"
#include "text/words.h"

/// The three messages of a faulty event line: the first as it stands, the
/// others followed by the word concerned and "'".
inline constexpr std::string_view MissingLevelMessage = "Missing errorlevel speficification in one of your events.";
inline constexpr std::string_view BadLevelMessage = "Can't make sense of errorlevel '";
inline constexpr std::string_view BadTimeMessage = "Invalid time format '";

/// The limits of a time word: at most five bytes, hours 0 to 23, minutes 0
/// to 59; and of a level, 0 to 255.
inline constexpr std::size_t LongestTime = 5;
inline constexpr std::int32_t LastHour = 23;
inline constexpr std::int32_t LastMinute = 59;
inline constexpr std::int32_t HighestLevel = 255;

/// Why a time word is no time, in the order the checks run.
enum class TimeFault : std::uint8_t {
  None,
  TooLong,      // more than five bytes
  NoColon,      // no ":" in the 2nd or the 3rd place
  NotADigit,    // a byte neither a digit nor ":", the first at At
  ManyColons,   // a second ":" in the minute part
  HourRange,    // the hour is past 23
  MinuteRange,  // the minute is past 59
  BothRange,    // both
};

struct TimeReading {
  TimeFault Fault = TimeFault::None;
  std::size_t At = 0;       // for NotADigit, from 0
  std::int32_t Hour = 0;    // once the form is right
  std::int32_t Minute = 0;  // once the form is right
};

/// Checks the time word Token: H:MM or HH:MM (an empty part counts as 0),
/// hour 0 to 23, minute 0 to 59.
[[nodiscard]] TimeReading ReadTime(std::string_view Token);

/// What a line holds, or its fault.
enum class LineFault : std::uint8_t { None, MissingLevel, BadLevel, BadTime };

/// REQUIRES, of every use: the line checked is still there, since the two
/// words are views into it.
struct LineCheck {
  LineFault Fault = LineFault::None;
  std::string_view TimeToken{};   // word 1, or empty
  std::string_view LevelToken{};  // word 2, or empty
  NumberReading Level{};          // the level word read as a number
  TimeReading Time{};             // the time word, read once the level is good
  EventSlot Event{};              // the event, when Fault is None
};

/// Checks one event line. The level is checked before the time: a level
/// that is no number, or whose whole value lies outside 0 to 255, is a bad
/// level (so 65536 and $100FF are refused rather than cut to 16 bits).
[[nodiscard]] LineCheck CheckEventLine(const ShortText& Line);
/// The words of the result point into the line: a line that dies at once
/// is refused.
LineCheck CheckEventLine(ShortText&& Line) = delete;

/// The message the compiler prints for the fault of Check, with the word
/// concerned made visible. REQUIRES: Check.Fault is not None.
[[nodiscard]] ShortText FaultMessage(const LineCheck& Check);

#endif  // TARQUEL_SCHEDULE_LINE_CHECK_H
