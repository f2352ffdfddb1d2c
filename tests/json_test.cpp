// SPDX-License-Identifier: MIT
#include "tool/json.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

class StringWriter final : public TextWriter {
 public:
  void Put(std::string_view Text) override { Written.append(Text); }
  std::string Written;
};

std::string Json(std::string_view Text) {
  StringWriter Out;
  PutJsonString(Out, Text);
  return Out.Written;
}

// Each form at the edges of what UTF-8 allows: the smallest and largest
// lead and second bytes of each length, and the first refused beside them.
TEST(JsonTest, KeepsValidUtf8AndEscapesEveryOtherByte) {
  struct Case {
    std::string_view Text;
    std::string_view Written;
  };
  const Case Cases[] = {
      {"", R"("")"},
      {"plain ~", R"("plain ~")"},
      {"\"\\", R"("\"\\")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string_view("\x00\x01\x1F\x7F", 4), "\"\\u0000\\u0001\\u001F\x7F\""},
      {"\xC2\x80", "\"\xC2\x80\""},                  // U+0080, the first of two bytes
      {"\xDF\xBF", "\"\xDF\xBF\""},                  // U+07FF
      {"\xC1\xBF", R"("\\xC1\\xBF")"},               // an overlong form
      {"\xC2", R"("\\xC2")"},                        // cut short at the end
      {"\xC2Z", R"("\\xC2Z")"},                      // cut short by ASCII
      {"\xE0\xA0\x80", "\"\xE0\xA0\x80\""},          // U+0800
      {"\xE0\x9F\xBF", R"("\\xE0\\x9F\\xBF")"},      // overlong
      {"\xED\x9F\xBF", "\"\xED\x9F\xBF\""},          // U+D7FF
      {"\xED\xA0\x80", R"("\\xED\\xA0\\x80")"},      // a surrogate
      {"\xEF\xBF\xBF", "\"\xEF\xBF\xBF\""},          // U+FFFF
      {"\xF0\x90\x80\x80", "\"\xF0\x90\x80\x80\""},  // U+10000
      {"\xF0\x8F\xBF\xBF", R"("\\xF0\\x8F\\xBF\\xBF")"},
      {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},  // U+10FFFF, the last
      {"\xF4\x90\x80\x80", R"("\\xF4\\x90\\x80\\x80")"},
      {"\xF5\x80\x80\x80", R"("\\xF5\\x80\\x80\\x80")"},
      {"\xE2\x82", R"("\\xE2\\x82")"},
      {"\xE2\x82\xAC\x80", "\"\xE2\x82\xAC\\\\x80\""},  // a stray continuation after a whole character
      {"a\xFF\"b", R"("a\\xFF\"b")"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(C.Text)));
    EXPECT_EQ(Json(C.Text), C.Written);
  }
}

}  // namespace
