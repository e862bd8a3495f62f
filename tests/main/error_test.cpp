#include "main/error.hpp"

#include <gtest/gtest.h>

#include "main/text.hpp"

namespace velmo {
namespace {

TEST(ErrorChain, JoinsOutermostFirstAndNeverTrails) {
  Error os = Error::os(2, "No such file or directory");
  EXPECT_EQ(os.text(), "No such file or directory (os error 2)");
  Error two = os.context("Opening a.json").context("Reading b");
  EXPECT_EQ(two.text(), "Reading b: Opening a.json: No such file or directory (os error 2)");
  EXPECT_EQ(Error("alone").text(), "alone");
}

TEST(ErrorChain, ContextIsFormattedOnlyOnFailure) {
  Result<int> ok = 5;
  auto r = with_context(ok, texts::reading, std::filesystem::path("x"));
  EXPECT_EQ(*r, 5);
  Result<int> bad = fail(Error::os(13, "Permission denied"));
  auto r2 = with_context(bad, texts::reading, std::filesystem::path("/d/launcher-config.json"));
  EXPECT_EQ(r2.error().text(), "Reading /d/launcher-config.json: Permission denied (os error 13)");
  EXPECT_EQ(r2.error().find_os_code(), 13);
}

TEST(ErrorChain, MarkersPrintTheirTextsAndAreFoundDeepInTheChain) {
  Error unreachable = Error::marked(Unreachable{"github.com"}, Error("connection refused"));
  EXPECT_EQ(unreachable.text(), "github.com cannot be reached: connection refused");
  Error deep = unreachable.context("Connecting to https://github.com/x").context("The update check failed");
  ASSERT_NE(deep.find<Unreachable>(), nullptr);
  EXPECT_EQ(deep.find<Unreachable>()->host, "github.com");
  EXPECT_EQ(deep.find<RateLimited>(), nullptr);

  EXPECT_EQ(Error::marked(RateLimited{"api.github.com"}, Error("HTTP 429")).text(),
            "api.github.com refuses requests for now: HTTP 429");
  Error nf = Error::marked(NotFound{"https://h/x"});
  EXPECT_EQ(nf.text(), "https://h/x returned HTTP 404 Not Found");
  EXPECT_EQ(nf.cause(), nullptr);
  EXPECT_EQ(Error::marked(TooSlow{"The download stalled"}).text(), "The download stalled");
}

TEST(ErrorChain, InvalidUtf8InPathsBecomesReplacementCharacters) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows path is UTF-16: no bytes of a name can be invalid UTF-8";
#endif
  std::filesystem::path p(std::string("/games/Zer\xFF" "ath/\xC3(x"));
  EXPECT_EQ(display_path(p), "/games/Zer\xEF\xBF\xBD" "ath/\xEF\xBF\xBD(x");
  EXPECT_EQ(to_valid_utf8("caf\xC3\xA9 \xE2\x86\x92 ok"), "caf\xC3\xA9 \xE2\x86\x92 ok");
  // Overlong forms and surrogates are not valid text either.
  EXPECT_EQ(to_valid_utf8("\xC0\xAF"), "\xEF\xBF\xBD");
  EXPECT_EQ(to_valid_utf8("\xED\xA0\x80z"), "\xEF\xBF\xBDz");
  Error e = Error::os(2, "missing").context(fmt::format("Reading {}", display_path(p)));
  EXPECT_EQ(e.text(), "Reading /games/Zer\xEF\xBF\xBD" "ath/\xEF\xBF\xBD(x: missing (os error 2)");
}

TEST(ErrorChain, ReplaceTextKeepsTheEmDash) {
  auto e = Error("busy").context(fmt::format(fmt::runtime(texts::could_not_replace), "velmo.exe"));
  EXPECT_EQ(e.message(), "Could not replace velmo.exe \u2014 close Velmo / the game before updating");
}

}  // namespace
}  // namespace velmo
