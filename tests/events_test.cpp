// SPDX-License-Identifier: MIT
#include "viewer/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "schedule/event_compile.h"
#include "tests/test_support.h"

namespace {

/// The 40 bytes the compiler's own reader and parser make of Text, fed in
/// blocks of Piece bytes; the test fails where a line is faulty.
ScheduleBytes Compile(std::string_view Text, std::size_t Piece = 4096) {
  EventCompiler Compiler;
  for (std::size_t At = 0; At < Text.size() && !Compiler.Ended(); At += Piece) Compiler.Feed(Text.substr(At, Piece));
  const CompiledEvents Result = Compiler.Finish();
  EXPECT_FALSE(Result.Faulty) << Result.Message.View() << " in\n" << Text;
  return EncodeEventTable(Result.Table);
}

/// The event file tarquel-show --events prints for Image, read from Name.
std::string EventFile(const ScheduleBytes& Image, std::string_view Name) {
  StringWriter Out;
  PutEventFile(Out, Name, Image);
  return Out.Text;
}

std::string Sorted(const ScheduleBytes& Image) {
  StringWriter Out;
  PutSortedEvents(Out, Image);
  return Out.Text;
}

std::string Described(const EventFileFault& Fault) {
  StringWriter Out;
  PutEventFileFault(Out, Fault);
  return Out.Text;
}

ScheduleBytes Encoded(const std::vector<EventSlot>& Events) {
  EventTable Table{};
  ClearEventTable(Table);
  for (std::size_t I = 0; I < Events.size(); ++I) Table[I] = Events[I];
  return EncodeEventTable(Table);
}

ScheduleBytes FromString(const std::string& Text) {
  ScheduleBytes Image{};
  for (std::size_t I = 0; I < Image.size(); ++I) Image[I] = static_cast<std::uint8_t>(Text[I]);
  return Image;
}

// Names that could break the comment line: line ends, a Ctrl-Z, a leading
// blank, a ";" of its own, and one longer than a line the reader keeps.
const std::vector<std::string> Names = {
    "qarl.scd", "a\rb\nc\x1A.scd", " ;x.scd", std::string(2000, 'n'), "",
};

TEST(EventsTest, EveryScheduleTarquelWritesCompilesBackFromItsEventFile) {
  std::vector<std::vector<EventSlot>> Shapes;
  // Every minute of the day, with every level among them, in schedules of
  // 0 to 10 events, one size after the other.
  std::uint16_t Minute = 0;
  for (std::size_t Count = 0; Minute < 1440; Count = (Count + 1) % (MaxEvents + 1)) {
    std::vector<EventSlot> Events;
    for (std::size_t I = 0; I < Count && Minute < 1440; ++I, ++Minute) {
      Events.push_back({Minute, static_cast<std::uint8_t>((Minute * 7U + 3U) % 256U), FilledState});
    }
    Shapes.push_back(Events);
  }
  // Random ones, and the ends: ten at 0:00 level 0, ten at 23:59 level 255.
  std::mt19937 Random(20261223);
  std::uniform_int_distribution<int> Counts(0, 10);
  std::uniform_int_distribution<int> Minutes(0, 1439);
  std::uniform_int_distribution<int> Levels(0, 255);
  for (int Round = 0; Round < 3000; ++Round) {
    std::vector<EventSlot> Events(static_cast<std::size_t>(Counts(Random)));
    for (EventSlot& Event : Events) {
      Event = {static_cast<std::uint16_t>(Minutes(Random)), static_cast<std::uint8_t>(Levels(Random)), FilledState};
    }
    Shapes.push_back(Events);
  }
  Shapes.emplace_back(MaxEvents, EventSlot{0, 0, FilledState});
  Shapes.emplace_back(MaxEvents, EventSlot{1439, 255, FilledState});

  std::array<bool, 1440> MinuteSeen{};
  std::array<bool, 256> LevelSeen{};
  std::array<bool, MaxEvents + 1> CountSeen{};
  for (std::size_t I = 0; I < Shapes.size(); ++I) {
    const ScheduleBytes Image = Encoded(Shapes[I]);
    ASSERT_EQ(FindScheduleFault(Image).Kind, ScheduleFaultKind::None);
    EXPECT_EQ(FindEventFileFault(Image).Kind, EventFileFaultKind::None);
    const std::string Text = EventFile(Image, Names[I % Names.size()]);
    ASSERT_EQ(Bytes(Compile(Text, 1 + I % 13)), Bytes(Image)) << Text;
    CountSeen[Shapes[I].size()] = true;
    for (const EventSlot& Event : Shapes[I]) {
      MinuteSeen[Event.Minutes] = true;
      LevelSeen[Event.ErrorLevel] = true;
    }
  }
  // The cases above reach every shape; this guards the generator.
  EXPECT_EQ(std::count(MinuteSeen.begin(), MinuteSeen.end(), false), 0);
  EXPECT_EQ(std::count(LevelSeen.begin(), LevelSeen.end(), false), 0);
  EXPECT_EQ(std::count(CountSeen.begin(), CountSeen.end(), false), 0);
}

TEST(EventsTest, PrintsOneLinePerSlotUnderACommentNamingTheSchedule) {
  const ScheduleBytes Image = Encoded({{450, 12, 0}, {0, 0, 0}, {1439, 255, 0}, {725, 3, 0}, {450, 12, 0}});
  EXPECT_EQ(EventFile(Image, "examples/qarl.scd"),
            "; Events of examples/qarl.scd, slot by slot\n7:30 12\n0:00 0\n23:59 255\n12:05 3\n7:30 12\n");
  EXPECT_EQ(EventFile(Encoded({}), "a\rb\x1A"), "; Events of a\\rb\\x1A, slot by slot\n");
}

TEST(EventsTest, NamesTheSlotThatNoEventFileGives) {
  struct Case {
    const char* What;
    std::string Image;
    std::string Fault;
  };
  std::string EmptyLevel = Schedule({Slot(450, 12)});
  EmptyLevel[4 * 6 + 2] = '\x07';
  const std::string Empty = std::string("\xFF\xFF\x00\xFF", 4);
  const Case Cases[] = {
      {"event after the first empty slot", Empty + Schedule({Slot(450, 12)}).substr(0, 36),
       "slot 2 holds an event after the empty slot 1; tarquel fills slots from the first"},
      {"event in the last slot after a gap", Schedule({Slot(1, 1), Slot(2, 2)}).substr(0, 36) + Slot(3, 3),
       "slot 10 holds an event after the empty slot 9; tarquel fills slots from the first"},
      {"empty slot with a level", EmptyLevel, "slot 7 is empty with errorlevel byte 07; tarquel writes 00 there"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const ScheduleBytes Image = FromString(C.Image);
    ASSERT_EQ(FindScheduleFault(Image).Kind, ScheduleFaultKind::None);
    const EventFileFault Fault = FindEventFileFault(Image);
    EXPECT_NE(Fault.Kind, EventFileFaultKind::None);
    EXPECT_EQ(Described(Fault), C.Fault);
    // The fault is real: the filled slots as event lines compile to other bytes.
    StringWriter Lines;
    PutEventLines(Lines, Image);
    EXPECT_NE(Bytes(Compile(Lines.Text)), C.Image);
  }
}

TEST(EventsTest, SortsByTimeKeepingSlotOrderAtTheSameMinute) {
  struct Case {
    std::string Image;
    std::string Listed;
  };
  const Case Cases[] = {
      {Schedule({Slot(1080, 1), Slot(450, 2), Slot(1080, 3), Slot(0, 4), Slot(1439, 255), Slot(450, 0)}),
       "time   level  slot\n"
       "00:00      4     4\n"
       "07:30      2     2\n"
       "07:30      0     6\n"
       "18:00      1     1\n"
       "18:00      3     3\n"
       "23:59    255     5\n"
       "6 events\n"},
      // Gaps do not matter here: each event keeps the slot it is in.
      {std::string("\xFF\xFF\x09\xFF", 4) + Schedule({Slot(725, 9)}).substr(0, 36),
       "time   level  slot\n12:05      9     2\n1 event\n"},
      {Schedule({}), "time   level  slot\n0 events\n"},
  };
  for (const Case& C : Cases) EXPECT_EQ(Sorted(FromString(C.Image)), C.Listed);
}

}  // namespace
