#include "platform/windows/text.hpp"

#include <gtest/gtest.h>

namespace velmo::platform::win {
namespace {

TEST(WindowsText, Utf8AndUtf16RoundTrip) {
  const std::string texts[] = {"", "plain", "Zérath VI — ’save’ ✓", "emoji 🎮 outside the BMP",
                               std::string("embedded\0nul", 12)};
  for (const auto& t : texts) EXPECT_EQ(narrow(widen(t)), t);
  EXPECT_EQ(widen("🎮"), std::wstring(L"\xD83C\xDFAE"));
}

TEST(WindowsText, BrokenSequencesBecomeTheReplacementCharacter) {
  EXPECT_EQ(narrow(std::wstring(L"a\xD800z")), "a\xEF\xBF\xBDz");         // lone high half
  EXPECT_EQ(narrow(std::wstring(L"\xDC00")), "\xEF\xBF\xBD");             // lone low half
  EXPECT_EQ(widen("a\xFFz"), std::wstring(L"a\xFFFDz"));                  // never a UTF-8 byte
  EXPECT_EQ(widen("a\xC3z"), std::wstring(L"a\xFFFDz"));                  // cut short
  EXPECT_EQ(widen("\xC0\xAF"), std::wstring(L"\xFFFD\xFFFD"));            // overlong
  EXPECT_EQ(widen("\xED\xA0\x80"), std::wstring(L"\xFFFD"));              // a surrogate
}

TEST(WindowsText, QuotingFollowsTheRuntimesReadingRules) {
  const struct {
    const wchar_t* arg;
    const wchar_t* quoted;
  } cases[] = {
      {L"plain", L"plain"},
      {L"", L"\"\""},
      {L"two words", L"\"two words\""},
      {LR"(C:\x\y)", LR"(C:\x\y)"},
      {LR"(C:\My Games\)", LR"("C:\My Games\\")"},
      {LR"(say "hi")", LR"("say \"hi\"")"},
      {LR"(a\"b)", LR"("a\\\"b")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote_argument(c.arg), c.quoted) << c.arg;
  EXPECT_EQ(command_line(LR"(C:\Program Files\x.exe)", {"a b", "c"}),
            LR"("C:\Program Files\x.exe" "a b" c)");
}

TEST(WindowsText, ErrorTextsHaveNoLineBreak) {
  std::string text = error_text(2);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(error_text(0x7FFFFFF0).empty(), false);
}

}  // namespace
}  // namespace velmo::platform::win
