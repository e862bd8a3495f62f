// The repair of bytes that are not UTF-8, around the eight-byte steps over plain ASCII: each
// invalid sequence becomes one U+FFFD wherever it stands, and valid text is kept byte for byte.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "main/text.hpp"

namespace velmo {
namespace {

TEST(ValidUtf8, RepairsEachBadSequenceOnceWhereverItStands) {
  const std::string r = "\xEF\xBF\xBD";
  const std::string ascii = "0123456789abcdef";  // two whole steps
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {ascii, ascii},
      {ascii + "\xC3\xA9" + ascii + "\xF0\x9F\x98\x80", ascii + "\xC3\xA9" + ascii + "\xF0\x9F\x98\x80"},
      {ascii.substr(0, 9) + "\xFF" + ascii, ascii.substr(0, 9) + r + ascii},  // inside a step
      {ascii + "\xC3", ascii + r},                                            // cut at the end
      {"\xE2\x82" "abc", r + "abc"},                                          // lead without its tail
      {"\xC0\xAF" + ascii, r + ascii},                                        // overlong
      {"\xED\xA0\x80x", r + "x"},                                             // a surrogate
      {"\xF4\x90\x80\x80x", r + "x"},                                         // past U+10FFFF
      {"\x80\x80\x80" "abcdefgh", r + "abcdefgh"},                            // stray tail bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_valid_utf8(c.in), c.out) << testing::PrintToString(c.in);
    EXPECT_EQ(is_valid_utf8(c.in), c.in == c.out) << testing::PrintToString(c.in);
  }
}

// The page receives these literals in place of nlohmann's dump of the same text: they must be
// the same bytes.
TEST(JsonString, WritesWhatDumpWritesWithNonAsciiEscaped) {
  for (std::string text : {std::string(""), std::string("plain words"), std::string("quote \" and \\ back"),
                           std::string("tab\tnew\nline\rfeed\fbell\b\x01\x1f\x7f"), std::string("caf\xC3\xA9"),
                           std::string("line\xE2\x80\xA8sep"), std::string("emoji \xF0\x9F\x98\x80 end"),
                           std::string("nul \0 inside", 13)}) {
    std::string ours;
    append_json_string(ours, text);
    EXPECT_EQ(ours, nlohmann::json(text).dump(-1, ' ', true)) << testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace velmo
