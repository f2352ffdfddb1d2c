// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_NEAR_H
#define TARQUEL_CHECKER_NEAR_H

// The near readings of a faulty event line: what the line would be with a
// slip mended, which the checker names in its hints and the fixer makes.
// Values only, over the compiler's line check: nothing here touches a file
// or a console, and nothing allocates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/short_text.h"
#include "text/text_out.h"

/// What a near reading of a word is.
enum class NearRule : std::uint8_t {
  None,
  SpaceMissing,     // a good time or level, then more bytes in the same word
  StraySeparator,   // a separator before or after a good time or level
  LetterForDigit,   // O or o for 0, l or I for 1
  Separator,        // '.', ',', 'h', 'H', ';' or a blank between hours and minutes
  TwelveHour,       // am or pm, after the time or as the next word
  Hexadecimal,      // 0x1F, 1Fh, #1F, &H1F or 16#1F for $1F
  LeadingZeros,     // zeros that make the time longer than five bytes
  Midnight,         // 24:MM for 0:MM
  Seconds,          // H:MM:SS: ':00' has one meaning, other seconds none (no fix)
  CommentHabit,     // '#', '//', '--', '::' or 'rem' where a comment's ';' belongs
  BlankBeforeMark,  // blanks or tabs before the ';' of a comment
  Sign,             // a minus sign the level cannot take: no fix
  TwoTimes,         // a time where the level belongs: the line reads two ways, no fix
  TimeOrLevel,      // a word that reads as a time and as a hexadecimal level: no fix
};

/// One change of a near reading: Length bytes at Offset of the words
/// concerned give way to the Inserted bytes of Insert.
struct NearEdit {
  std::uint8_t Offset = 0;
  std::uint8_t Length = 0;
  std::array<char, 6> Insert{};
  std::uint8_t Inserted = 0;
};

/// A near reading of the line's time or level word: the bytes At to
/// At + Length of the line (the word or words concerned) read with the
/// edits made. Small, for the DOS program's stack.
struct NearReading {
  NearRule Rule = NearRule::None;
  std::size_t At = 0;               // from 0
  std::size_t Length = 0;           // 0 when there is no near reading
  std::size_t Good = 0;             // SpaceMissing: the length of the good time or level;
                                    // TwoTimes: the length of the first
  char Mark = 0;                    // StraySeparator: the separator; LetterForDigit: the letter;
                                    // Hexadecimal: the first byte no hex digit, or 0
  std::array<NearEdit, 2> Edits{};  // in the order of their places; none where there is no fix
  std::uint8_t EditCount = 0;
};

/// The near readings of one line, in the order of their places; those with
/// edits are its fixes, each made on the line as it stands.
struct LineReadings {
  std::array<NearReading, 2> Near{};
  std::uint8_t Count = 0;
};

/// Puts a time of day as the event file writes it, H:MM.
void PutTime(TextWriter& Out, std::int32_t Hour, std::int32_t Minute);

/// The near readings of the event line Line, Length bytes long before it
/// was cut to a ShortText: a comment in another system's habit, or those of
/// its time and its level word, each read on Line as it stands. A line with
/// one reading gets its fixes; one that reads two ways (a time where the
/// level belongs, a word that is a time and a hexadecimal level) gets one
/// reading without a fix, and no other. A line tarquel takes, one holding a
/// NUL or longer than LongestFixedLine, and words that reach the 255th
/// byte get none.
inline constexpr std::size_t LongestFixedLine = 512;
[[nodiscard]] LineReadings ReadNearAll(const ShortText& Line, std::size_t Length);

/// Puts Words, the words a near reading is about, as Near reads them.
void PutFixed(TextWriter& Out, std::string_view Words, const NearReading& Near);

/// Puts the note that names the near reading Near of Line and its fix.
void PutNearNote(TextWriter& Out, const ShortText& Line, const NearReading& Near);

#endif  // TARQUEL_CHECKER_NEAR_H
