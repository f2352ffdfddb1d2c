// SPDX-License-Identifier: MIT
#include "text/words.h"

#include <gtest/gtest.h>

#include <string>

#include "text/short_text.h"
#include "text/visible.h"

namespace {

TEST(ShortTextTest, KeepsTheFirst255BytesOfAnyAssignmentOrJoin) {
  const std::string Long(300, 'x');
  const ShortText Assigned = std::string_view(Long);
  EXPECT_EQ(Assigned.Length(), 255U);

  ShortText Joined = std::string_view(std::string(250, 'a'));
  Joined += "bcdefgh";
  EXPECT_EQ(Joined.View(), std::string(250, 'a') + "bcdef");
  EXPECT_EQ((Joined + "more").View(), Joined.View());

  const ShortText WithNul = std::string_view("a\0b", 3);
  EXPECT_EQ(WithNul.Length(), 3U);
}

TEST(ShortTextTest, WithoutSplitCharacterDropsOnlyACharacterCutShortAtTheEnd) {
  struct Case {
    std::string_view Text;
    std::string_view Kept;
  };
  const Case Cases[] = {
      {"", ""},
      {"ab'", "ab'"},
      {"a\xC3\xA4", "a\xC3\xA4"},                // two bytes, whole
      {"a\xC3", "a"},                            // two bytes, one left
      {"a\xE2\x82\xAC", "a\xE2\x82\xAC"},        // three bytes, whole
      {"a\xE2\x82", "a"},                        // three bytes, two left
      {"a\xE2", "a"},                            // three bytes, one left
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four bytes, whole
      {"a\xF0\x9F\x98", "a"},                    // four bytes, three left
      {"a\x80\x80", "a\x80\x80"},                // continuations with no lead stay
      {"\x80\x80\x80\x80", "\x80\x80\x80\x80"},  // and so do more than three
      {"a\xC3\xA4\xA4", "a\xC3\xA4\xA4"},        // more than announced: not a cut
      {"a\xFF", "a\xFF"},                        // no UTF-8 lead
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Text));
    EXPECT_EQ(WithoutSplitCharacter(C.Text), C.Kept);
  }
}

TEST(WordPositionTest, FindsTheNthWordFromStart) {
  struct Case {
    std::uint8_t Start;
    std::uint8_t N;
    std::string_view S;
    std::uint8_t Expected;
  };
  const Case Cases[] = {
      {1, 1, "   ab ", 4},  {1, 2, "ab ", 0},  // no second word; the scan stops at the end
      {3, 1, "abcd ef", 3},                    // the tail cd counts as a word
      {3, 2, "abcd ef", 6}, {1, 0, "ab", 0},        {1, 1, "", 0}, {8, 1, "abcd ef", 0},  // Start past the end
      {7, 1, "abcd ef", 7}, {1, 3, "a\tb c  d", 8},                                       // a tab is part of a word
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.S) + " start " + std::to_string(C.Start) + " n " + std::to_string(C.N));
    EXPECT_EQ(int{WordPosition(C.Start, C.N, C.S)}, int{C.Expected});
  }
}

TEST(ExtractWordsTest, CutsWordsWithoutOuterBlanks) {
  struct Case {
    std::string_view S;
    std::uint8_t First;
    std::uint8_t Count;
    std::string_view Expected;
  };
  const Case Cases[] = {
      {"7:30  12", 2, 1, "12"},
      {"7:30 12  ", 2, 1, "12"},
      {"one two three", 1, 2, "one two"},
      {"one  two   three  ", 2, 2, "two   three"},
      {"one two", 3, 1, ""},
      {"", 1, 1, ""},
      {"   ", 1, 1, ""},
      {"  lone", 1, 1, "lone"},
      {"7:30\t12", 1, 1, "7:30\t12"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.S));
    const ShortText S = C.S;
    EXPECT_EQ(ExtractWords(S, C.First, C.Count), C.Expected);
  }
}

TEST(ExtractWordsTest, FindsAWordAtTheVeryEndOfA255ByteText) {
  const ShortText Text = std::string(253, ' ') + "ab";
  EXPECT_EQ(ExtractWords(Text, 1, 1), "ab");
  EXPECT_EQ(ExtractWords(Text, 1, 255), "ab");  // Count + 1 wraps to 0
}

TEST(TextToNumberTest, KeepsTheLow16BitsOfValidNumbersAndGivesZeroOtherwise) {
  struct Case {
    std::string_view S;
    std::int16_t Expected;
  };
  const Case Cases[] = {
      {"255", 255},       {"+255", 255},     {"$ff", 255},      {"$FF", 255},       {"00255", 255}, {"-1", -1},
      {"12a", 0},         {"5 ", 0},         {"-", 0},          {"$", 0},           {"+$", 0},      {"", 0},
      {"10000000000", 0}, {"65536", 0},      {"$FFFF", -1},     {"$100FF", 255},    {"  42", 42},   {"32768", -32768},
      {"-$1", -1},        {"$FFFFFFFF", -1}, {"$7fffffff", -1}, {"2147483647", -1}, {"--1", 0},     {"$+1", 0},
      {" ", 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.S));
    EXPECT_EQ(TextToNumber(C.S), C.Expected);
  }
}

TEST(ParseNumberTest, ReportsValidityAndTheFull32BitValue) {
  struct Case {
    std::string_view S;
    bool Valid;
    std::int32_t Value;
  };
  const Case Cases[] = {
      {"65536", true, 65536},
      {"$100FF", true, 0x100FF},
      {"2147483647", true, 2147483647},
      {"2147483648", false, 0},   // beyond the largest positive value
      {"-2147483648", false, 0},  // the sign comes after the range check
      {"-2147483647", true, -2147483647},
      {"$FFFFFFFF", true, -1},  // hexadecimal is any 32-bit pattern
      {"$100000000", false, 0},
      {"$000000000FF", true, 255},  // leading zeros push out no set bit
      {"+$FF", true, 255},
      {"-0", true, 0},
      {"  7", true, 7},
      {"7 ", false, 0},
      {"$g", false, 0},
      {"1e3", false, 0},
      {"", false, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.S));
    std::int32_t Value = 12345;
    EXPECT_EQ(ParseNumber(C.S, Value), C.Valid);
    EXPECT_EQ(Value, C.Valid ? C.Value : 12345);
  }
}

TEST(VisibleWordTest, ALoneByteFrom80To9FIsShownAndUtf8StaysAsTyped) {
  struct Case {
    std::string Word;
    std::string Shown;
  };
  const Case Cases[] = {
      // 9B is the 8-bit CSI of a terminal that honours 8-bit controls.
      {"\x9B"
       "2J",
       "\\x9B2J"},
      {"a\x80z\x9F", "a\\x80z\\x9F"},
      {"\x9B\xC3\xA4", "\\x9B\xC3\xA4"},
      // The same bytes inside a UTF-8 character are part of a letter.
      {"\xC3\x9B", "\xC3\x9B"},
      {"\xE2\x80\x9B", "\xE2\x80\x9B"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      // A C1 control in UTF-8 is shown as before, both of its bytes: the
      // first (80), the CSI (9B) and the last (9F); the no-break space, the
      // first letter after them, stays.
      {"\xC2\x80", "\\xC2\\x80"},
      {"\xC2\x9B", "\\xC2\\x9B"},
      {"\xC2\x9F", "\\xC2\\x9F"},
      {"\xC2\xA0", "\xC2\xA0"},
      // Cut short, overlong or a surrogate: no character, so a byte from 80
      // to 9F in it stands alone; A0 to FF alone are no control and stay.
      {"\xE2\x80", "\xE2\\x80"},
      {"\xE0\x80\x80", "\xE0\\x80\\x80"},
      {"\xED\xA0\x80", "\xED\xA0\\x80"},
      {"\xF4\x90\x80\x80", "\xF4\\x90\\x80\\x80"},
      {"1\xFF\xA0", "1\xFF\xA0"},
  };
  for (const Case& C : Cases) EXPECT_EQ(VisibleWord(C.Word).View(), C.Shown) << C.Word;
}

}  // namespace
