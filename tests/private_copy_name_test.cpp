// SPDX-License-Identifier: MIT
// The private copy's naming rules, which every side shares.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "system/private_copy.h"

namespace {

// Picks the expected column in the tables below: each row states the answer for both kinds of
// system, and a build checks only its own.
constexpr bool Posix = ComponentSeparators == "/";

TEST(PrivateCopyNameTest, LastComponentFollowsTheSystemsSeparators) {
  struct Case {
    std::string_view Path, Posix, Other;
  };
  // A path that ends in a separator has an empty last component, not the one before it. Where the
  // colon separates too, "C:c.evt" gives "c.evt".
  for (const Case& C :
       {Case{"events.evt", "events.evt", "events.evt"}, Case{"/a/b/c.evt", "c.evt", "c.evt"}, Case{"a/b/", "", ""},
        Case{"/", "", ""}, Case{"", "", ""}, Case{R"(C:\tq\c.evt)", R"(C:\tq\c.evt)", "c.evt"},
        Case{"C:c.evt", "C:c.evt", "c.evt"}, Case{R"(a\b/c)", "c", "c"}}) {
    EXPECT_EQ(LastComponent(C.Path), Posix ? C.Posix : C.Other) << C.Path;
  }
}

TEST(PrivateCopyNameTest, OnlyOneRealComponentNamesACopy) {
  struct Case {
    std::string_view Name;
    bool Posix, Other;
  };
  // Only the exact names "." and ".." are refused for their dots; "...", ".a" and "a." pass on
  // either side.
  for (const Case& C : {Case{"a", true, true}, Case{"...", true, true}, Case{".a", true, true}, Case{"a.", true, true},
                        Case{"", false, false}, Case{".", false, false}, Case{"..", false, false},
                        Case{"a/b", false, false}, Case{R"(a\b)", true, false}, Case{"c:a", true, false}}) {
    EXPECT_EQ(IsCopyName(C.Name), Posix ? C.Posix : C.Other) << C.Name;
  }
}

TEST(PrivateCopyNameTest, ACopysFileIsNamedPlainlyWhereAnInterpreterMayReadIt) {
  std::array<char, 16> Room{};
  // Size limits the room offered, and the returned length cuts the view. Each call writes over
  // Room, so a result must be compared before the next call.
  const auto Named = [&](std::string_view Name, std::size_t Size) {
    return std::string_view(Room.data(), PlainCopyName(Name, {Room.data(), Size}));
  };
  EXPECT_EQ(Named("a-b_C.9.cfg", 16), "a-b_C.9.cfg");
  // Elsewhere the space, "&", "%", "!" and "^" each become one underscore, so the length stays 12.
  EXPECT_EQ(Named("a b&c%!^.evt", 16), Posix ? "a b&c%!^.evt" : "a_b_c___.evt");
  // "\xC3\xA9" is one character where names are UTF-8, two bytes elsewhere.
  EXPECT_EQ(Named("\xC3\xA9.evt", 16), Posix ? "\xC3\xA9.evt" : CopyNamesAreUtf8 ? "_.evt" : "__.evt");
  // The largest name that fits, and the first that does not.
  EXPECT_EQ(Named("abcd", 4), "abcd");
  // Five characters in a room of four give length 0, not a shortened "abcd".
  EXPECT_EQ(Named("abcde", 4), "");
}

}  // namespace
