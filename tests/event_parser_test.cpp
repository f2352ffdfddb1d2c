// SPDX-License-Identifier: MIT
#include "schedule/event_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/test_support.h"

namespace {

// This message quotes no word, so it is compared as it stands. The two helpers below add the
// rejected word and the closing quote to their kept openings.
const std::string MissingLevel = KeptText("MissingLevel");
std::string BadLevel(const std::string& Token) { return KeptText("BadLevel") + Token + "'"; }
std::string BadTime(const std::string& Token) { return KeptText("BadTime") + Token + "'"; }

// The slot contents expected from a good line. Minutes count from midnight, so 23:59 is 23 * 60 +
// 59 = 1439, and a level runs from 0 to 255.
struct Accepted {
  std::uint16_t Minutes;
  std::uint8_t Level;
};

// One input line and its outcome. Whether Event holds a value selects the branch of the loop
// below, so Message is not looked at for an accepted line.
struct Case {
  std::string Line;
  std::optional<Accepted> Event;  // empty when the line is rejected
  std::string Message;            // the message of a rejected line
};

TEST(ParseEventLineTest, AcceptsOrRejectsEachLineAsDocumented) {
  const Case Cases[] = {
      {"7:30 12", Accepted{450, 12}, ""},
      {"07:30 12", Accepted{450, 12}, ""},
      {"12:5 3", Accepted{725, 3}, ""},
      {"1:005 3", Accepted{65, 3}, ""},
      {"0:00 0", Accepted{0, 0}, ""},
      {"23:59 255", Accepted{1439, 255}, ""},
      {"7: 9", Accepted{420, 9}, ""},
      {"12: 4", Accepted{720, 4}, ""},  // the colon third, and no minutes
      {"7:30 12 backup tonight", Accepted{450, 12}, ""},
      {"  7:30   12  ", Accepted{450, 12}, ""},
      {"7:30 +12", Accepted{450, 12}, ""},
      {"7:30 $FF", Accepted{450, 255}, ""},
      {"7:30 -0", Accepted{450, 0}, ""},
      {"24:00 1", std::nullopt, BadTime("24:00")},
      {"12:60 1", std::nullopt, BadTime("12:60")},
      {"1230 1", std::nullopt, BadTime("1230")},
      {"123:4 1", std::nullopt, BadTime("123:4")},
      {"12:345 1", std::nullopt, BadTime("12:345")},
      {":30 5", std::nullopt, BadTime(":30")},
      {":5 5", std::nullopt, BadTime(":5")},
      {": 5", std::nullopt, BadTime(":")},
      {"7.30 5", std::nullopt, BadTime("7.30")},
      {"-7:30 5", std::nullopt, BadTime("-7:30")},
      {"7:3a 5", std::nullopt, BadTime("7:3a")},
      // A part that still holds a ":" is no number, so no time.
      {"1:2:3 9", std::nullopt, BadTime("1:2:3")},
      {":: 9", std::nullopt, BadTime("::")},
      {"12:: 9", std::nullopt, BadTime("12::")},
      {"7:30", std::nullopt, MissingLevel},
      {"7:30\t12", std::nullopt, MissingLevel},  // a tab separates nothing
      {"   ", std::nullopt, MissingLevel},
      {"  ;", std::nullopt, MissingLevel},
      {"7:30 256", std::nullopt, BadLevel("256")},
      {"7:30 -1", std::nullopt, BadLevel("-1")},
      {"99:99 300", std::nullopt, BadLevel("300")},  // the level is tested first
      {"7:30 $FFFF", std::nullopt, BadLevel("$FFFF")},
      // The whole value counts, not its low 16 bits, and a level must be a
      // number at all.
      {"7:30 65536", std::nullopt, BadLevel("65536")},
      {"7:30 $100FF", std::nullopt, BadLevel("$100FF")},
      {"7:30 abc", std::nullopt, BadLevel("abc")},
      {"7:30 10000000000", std::nullopt, BadLevel("10000000000")},
      {"7:30 $FFFFFFFF", std::nullopt, BadLevel("$FFFFFFFF")},
      {"  ; note", std::nullopt, BadLevel("note")},
      {"bad abc", std::nullopt, BadLevel("abc")},
      // A control byte in the quoted word is shown, not sent to the terminal.
      {std::string("7:30 12\0", 8), std::nullopt, BadLevel("12\\x00")},
      {"7:30 \x1B]0;x\x07", std::nullopt, BadLevel("\\x1B]0;x\\x07")},
      {"7:3\n 1", std::nullopt, BadTime("7:3\\n")},
      {"7:30 \xC2\x9B"
       "2J",
       std::nullopt, BadLevel("\\xC2\\x9B2J")},
      {"7:30 1\xff", std::nullopt, BadLevel("1\xff")},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    CompiledEvents Into;
    ClearEventTable(Into.Table);
    if (C.Event) {
      ParseEventLine(C.Line, 1, Into);
      EXPECT_EQ(Into.Table[0], (EventSlot{C.Event->Minutes, C.Event->Level, 0}));
      EXPECT_EQ(Into.Events, 1U);
    } else {
      const ShortText Line = C.Line;
      const LineCheck Check = CheckEventLine(Line);
      EXPECT_NE(Check.Fault, LineFault::None);
      EXPECT_EQ(std::string(FaultMessage(Check).View()), C.Message);
      // The step every compile takes hands the fault back...
      CompiledEvents Returned = Into;
      TakeEventLine(Line, 1, Returned);
      EXPECT_TRUE(Returned.Faulty);
      EXPECT_EQ(std::string(Returned.Message.View()), C.Message);
      EXPECT_EQ(Returned.Table[0], EmptySlot);
#if !defined(_WIN32)
      // ...and the compiler's routine stops the run with that message.
      EXPECT_EQ(FatalMessageOf([&] { ParseEventLine(C.Line, 1, Into); }), C.Message);
#endif
      EXPECT_EQ(Into.Table[0], EmptySlot);
    }
  }
}

// The event number counts from one, so event 10 lands in index 9 and event 4 in index 3. Storing
// them out of order shows that the argument picks the slot, not the sequence of calls.
TEST(ParseEventLineTest, StoresAtSlotEventCountAndLeavesTheOthers) {
  CompiledEvents Into;
  ClearEventTable(Into.Table);
  ParseEventLine("7:30 12", 10, Into);
  ParseEventLine("0:01 1", 4, Into);
  for (std::size_t Slot = 0; Slot < MaxEvents; ++Slot) {
    SCOPED_TRACE(Slot);
    // Every slot is compared, so a stray write beside the two chosen ones fails the test as well.
    const EventSlot Expected = Slot == 9 ? EventSlot{450, 12, 0} : Slot == 3 ? EventSlot{1, 1, 0} : EmptySlot;
    EXPECT_EQ(Into.Table[Slot], Expected);
  }
}

TEST(ParseEventLineTest, CutsAMessageWithALongTokenTo255Bytes) {
  const std::string Level(240, '9');
  // The line is 5 + 240 = 245 bytes and stays under the limit itself; only the message, with its
  // opening and closing quote added, grows past 255.
  const ShortText Line = "7:30 " + Level;
  const std::string Message(FaultMessage(CheckEventLine(Line)).View());
  // The cut takes the end of the message, so the closing quote and the last digits are lost while
  // the opening words stay whole.
  EXPECT_EQ(Message, BadLevel(Level).substr(0, 255));
}

}  // namespace
