// The repair of bytes that are not UTF-8, around the eight-byte steps over plain ASCII: each
// invalid sequence becomes one U+FFFD wherever it stands, and valid text is kept byte for byte.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace velmo
