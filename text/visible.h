// SPDX-License-Identifier: MIT
#ifndef TARQUEL_TEXT_VISIBLE_H
#define TARQUEL_TEXT_VISIBLE_H

#include <string_view>

#include "text/text_out.h"

/// Which bytes PutVisible writes out as escapes.
enum class Visibility : unsigned char {
  /// The bytes that move a terminal: C0 controls, DEL, the UTF-8 forms of
  /// the C1 controls (C2 80 to C2 9F) and, but on DOS, where they are letters
  /// of the code page, the bytes 80 to 9F that are no part of a UTF-8
  /// character. Tab, line feed and carriage return are \t, \n and \r, every
  /// other one \xHH; printable text, UTF-8 letters included, stays as it is.
  /// For names and words quoted in a message.
  Controls,
  /// Every byte that is not printable ASCII: a tab as \t, any other as \xHH.
  /// For the checker's report, which shows exactly which bytes a line holds.
  Ascii,
};

/// Puts Text with the bytes Rule names written out, so that whatever it
/// holds cannot break or redraw the one line it stands in.
void PutVisible(TextWriter& Out, std::string_view Text, Visibility Rule);

/// Puts Text between single quotes, made visible by Rule.
void PutQuoted(TextWriter& Out, std::string_view Text, Visibility Rule);

/// Text with its control bytes written out (see Visibility::Controls), cut
/// to 255 bytes as every ShortText is: a word or name as a message of the
/// compiler quotes it.
[[nodiscard]] ShortText VisibleWord(std::string_view Text);

#endif  // TARQUEL_TEXT_VISIBLE_H
