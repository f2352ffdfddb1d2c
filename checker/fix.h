// SPDX-License-Identifier: MIT
#ifndef TARQUEL_CHECKER_FIX_H
#define TARQUEL_CHECKER_FIX_H

// The near readings of a faulty event line, which the checker names in its
// hints, and the fixer that writes an event file with every fix that has
// one meaning. Both are values: nothing here touches a file or a console,
// and nothing allocates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "checker/check.h"
#include "text/short_text.h"
#include "text/text_out.h"

/// What a near reading of a word is.
enum class NearRule : std::uint8_t {
  None,
  SpaceMissing,    // a good time or level, then more bytes in the same word
  StraySeparator,  // a separator before or after a good time or level
  LetterForDigit,  // O or o for 0, l or I for 1
  Separator,       // '.', ',', 'h', 'H', ';' or a blank between hours and minutes
  TwelveHour,      // am or pm, after the time or as the next word
  Hexadecimal,     // 0x1F, 1Fh, #1F, &H1F or 16#1F for $1F
  LeadingZeros,    // zeros that make the time longer than five bytes
  Midnight,        // 24:MM for 0:MM
  Sign,            // a minus sign the level cannot take: no fix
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
  std::size_t Good = 0;             // SpaceMissing: the length of the good time or level
  char Mark = 0;                    // StraySeparator: the separator; LetterForDigit: the letter;
                                    // Hexadecimal: the first byte no hex digit, or 0
  std::array<NearEdit, 2> Edits{};  // in the order of their places; none for Sign
  std::uint8_t EditCount = 0;
};

/// Puts a time of day as the event file writes it, H:MM.
void PutTime(TextWriter& Out, std::int32_t Hour, std::int32_t Minute);

/// The first near reading of the faulty event line Line, or one whose Rule
/// is None.
[[nodiscard]] NearReading ReadNear(const ShortText& Line);

/// Puts Words, the words a near reading is about, as Near reads them.
void PutFixed(TextWriter& Out, std::string_view Words, const NearReading& Near);

/// Puts the note that names the near reading Near of Line and its fix.
void PutNearNote(TextWriter& Out, const ShortText& Line, const NearReading& Near);

/// Writes Bytes, an event file, to Fixed with every fix that has one
/// meaning made: each near reading to its fix, a '#' or '//' comment line to
/// ';', the blanks before a ';' removed, a tab in an event line to a space,
/// a byte order mark removed, and UTF-16 whose characters are all 1 to 255
/// to 8-bit text. Every other byte stays as it is, the line ends included;
/// so does every line longer than LongestFixedLine or holding a NUL, and all
/// after a Ctrl-Z.
/// Each change is told to Changes as a note at its line and column, as
/// "fixed: 'BEFORE' -> 'AFTER'". Fixing the result again changes nothing.
/// Returns the number of changes.
inline constexpr std::size_t LongestFixedLine = 512;
std::size_t FixEventFile(std::string_view Bytes, TextWriter& Fixed, FindingSink& Changes);

#endif  // TARQUEL_CHECKER_FIX_H
