/*
 * Checks how launch option text becomes an ordered list of name and value pairs. The text is cut
 * at semicolons and line ends; each part is trimmed, split at its first equals sign and freed of
 * one matching pair of quotes. A part that breaks a rule is dropped without an error and its
 * neighbours stay.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "settings/launch_options.hpp"

namespace velmo {
namespace {

using Pairs = std::vector<LaunchOptionPair>;

TEST(LaunchOptions, TextsWithoutAcceptablePartsGiveNothing) {
  // The escaped bytes are U+00A0 and U+3000, which count as blanks too. The last two lack an
  // equals sign and a name.
  for (auto text : {"", "   \t ", ";;\r\n;\n", "\xC2\xA0\xE3\x80\x80", "TAVERIN_LOG", "=1"}) {
    EXPECT_TRUE(parse_launch_options(text).empty()) << text;
  }
}

TEST(LaunchOptions, SplitsTrimsAndUnquotes) {
  struct Case {
    std::string text;
    Pairs expected;
  };
  // Trimming comes before unquoting, so blanks inside the quotes survive. A single quotation mark
  // is no pair and stays in the value.
  const Case cases[] = {
      {"TAVERIN_A=1\r\nTAVERIN_B=2\r\n", {{"TAVERIN_A", "1"}, {"TAVERIN_B", "2"}}},
      {" \tTAVERIN_A \u3000=  two  words \xC2\xA0", {{"TAVERIN_A", "two  words"}}},
      {"TAVERIN_A=\"quoted value\"", {{"TAVERIN_A", "quoted value"}}},
      {"TAVERIN_A=' spaced '", {{"TAVERIN_A", " spaced "}}},
      {"TAVERIN_A=\"\"", {{"TAVERIN_A", ""}}},
      {"TAVERIN_A=", {{"TAVERIN_A", ""}}},
      {"TAVERIN_A=a=b==c", {{"TAVERIN_A", "a=b==c"}}},
      {"TAVERIN_A='it''s'", {{"TAVERIN_A", "it''s"}}},
      {"TAVERIN_A='", {{"TAVERIN_A", "'"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_launch_options(c.text), c.expected) << c.text;
}

TEST(LaunchOptions, RejectsBadNamesAndQuotesInValues) {
  // After the prefix, 64 characters are the most a name may have.
  const std::string max_name = "TAVERIN_" + std::string(64, 'A');
  const std::string long_name = "TAVERIN_" + std::string(65, 'A');
  EXPECT_EQ(parse_launch_options(max_name + "=1"), (Pairs{{max_name, "1"}}));
  // The explicit length 15 keeps the zero byte and the x after it; without it the text would end
  // at "nul" and be accepted.
  for (const std::string& bad : {
           std::string("taverin_log=1"), std::string("PATH=/bin"), std::string("TAVERIN_=1"),
           long_name + "=1", std::string("TAVERIN_log=1"), std::string("TAVERIN_A-B=1"),
           std::string("TAVERIN_A='say \"hi\"'"), std::string("TAVERIN_A=\"mixed'"),
           std::string("TAVERIN_A=nul\0x", 15)}) {
    EXPECT_TRUE(parse_launch_options(bad).empty()) << bad;
  }
}

TEST(LaunchOptions, ASemicolonAlwaysSplitsEvenBetweenQuotes) {
  EXPECT_EQ(parse_launch_options("TAVERIN_A=\"x;TAVERIN_B=y\""),
            (Pairs{}));  // both halves hold a stray quotation mark
  // A stray single quote is allowed in a value, unlike a double one, so both halves survive.
  EXPECT_EQ(parse_launch_options("TAVERIN_A='x;TAVERIN_B=y'"), (Pairs{{"TAVERIN_A", "'x"},
                                                                     {"TAVERIN_B", "y'"}}));
}

TEST(LaunchOptions, ARepeatedNameKeepsItsLastValueAtItsLastPlace) {
  EXPECT_EQ(parse_launch_options("TAVERIN_LOG=1;TAVERIN_D3D12_DRED=1;TAVERIN_LOG=trace"),
            (Pairs{{"TAVERIN_D3D12_DRED", "1"}, {"TAVERIN_LOG", "trace"}}));
  // A refused part does not end the parsing.
  EXPECT_EQ(parse_launch_options("TAVERIN_A=1;junk;TAVERIN_B=2"),
            (Pairs{{"TAVERIN_A", "1"}, {"TAVERIN_B", "2"}}));
}

// The front end reads the same table: both parsers must accept the same pairs and drop the same
// parts.
TEST(LaunchOptions, AgreesWithTheFrontEndOnTheSharedCases) {
  std::ifstream in(VELMO_SOURCE_DIR "/tests/settings/launch_options_cases.json", std::ios::binary);
  ASSERT_TRUE(in) << "the shared launch-options cases are missing";
  const auto cases = nlohmann::json::parse(in);
  ASSERT_FALSE(cases.empty());
  for (const auto& c : cases) {
    const auto text = c.at("text").get<std::string>();
    // The map forgets the order, so the shared cases compare names and values only.
    std::map<std::string, std::string> got;
    for (const auto& pair : parse_launch_options(text)) got.emplace(pair.name, pair.value);
    EXPECT_EQ(got, (c.at("values").get<std::map<std::string, std::string>>())) << c.at("name");
    // Each wrong part is parsed alone, so no valid neighbour can hide that it was accepted.
    for (const auto& part : c.at("wrong")) {
      EXPECT_TRUE(parse_launch_options(part.get<std::string>()).empty()) << c.at("name") << ": " << part;
    }
  }
}

}  // namespace
}  // namespace velmo
