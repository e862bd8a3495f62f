/*
 * Pins down how text and command arguments become a Config and how a Config becomes text again.
 * parse_config_json starts from text and config_from_value from a JSON value already parsed, and
 * both are held to the same rules for kinds, ranges and depth. The compact and pretty writers go
 * the other way, and what they write must read back to an equal record. No file is touched, and
 * texts outside the accepted sets pass here because validation deals with them later.
 */
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "settings/config_json.hpp"

namespace velmo {
namespace {

// Carries the expectation of success itself, so a bare call is already a check. On failure it
// returns a default record, which lets the test go on without touching an empty result.
Config read(std::string_view text) {
  auto c = parse_config_json(text);
  EXPECT_TRUE(c.has_value()) << (c ? "" : c.error().text());
  return c ? *c : Config{};
}

// The opposite of read: success is recorded as a failure, and the empty string returned then makes
// a following search for a message part fail too.
std::string read_error(std::string_view text) {
  auto c = parse_config_json(text);
  EXPECT_FALSE(c.has_value()) << text;
  return c ? "" : c.error().text();
}

TEST(ConfigJson, EmptyObjectAndEmptyArrayGiveEveryMissingKeyValue) {
  // An empty array is a record given by position with no element present, so it equals the empty
  // object. White space around the value is allowed, carriage returns included.
  for (auto text : {"{}", "[]", " \r\n\t{} \n"}) {
    Config c = read(text);
    EXPECT_EQ(c, Config{}) << text;
    EXPECT_EQ(c.launch, default_launch_options());
    EXPECT_EQ(c.theme.preset, "velmo");
    EXPECT_FALSE(c.ps5ProReplaced.has_value());
  }
}

TEST(ConfigJson, PartialRecordsTakeTheirMissingKeyValues) {
  // The one array element fills gameDir, the first field of paths, and the other four stay empty.
  // The doubled backslashes are JSON escapes for single ones.
  Config c = read(R"({"launch":{"hdr":"on"},"paths":["C:\\Games\\Zerath"]})");
  LaunchOptions expected;
  expected.hdr = "on";
  EXPECT_EQ(c.launch, expected);
  EXPECT_EQ(c.launch.console, "series-s");
  EXPECT_EQ(c.paths.gameDir, R"(C:\Games\Zerath)");
  EXPECT_EQ(c.paths.taverinExe, "");
  EXPECT_EQ(c.paths.shaderReplace, "");
}

TEST(ConfigJson, NumbersAreReadWithoutClampingOrRounding) {
  // Null means no budget is set, which must stay distinct from a budget of 0.
  EXPECT_FALSE(read(R"({"launch":{"streamBudget":null}})").launch.streamBudget.has_value());
  EXPECT_EQ(read(R"({"launch":{"streamBudget":0}})").launch.streamBudget, 0u);
  // The largest 64-bit value, 2^64 - 1, would be rounded if it passed through a double on the way.
  EXPECT_EQ(read(R"({"launch":{"cardBudget":18446744073709551615}})").launch.cardBudget,
            18446744073709551615ull);
  EXPECT_EQ(read(R"({"launch":{"subrenderWorkers":3}})").launch.subrenderWorkers, 3);
  // 255 is the largest value eight bits hold. It is kept although loading the file would correct
  // it, since parsing and correcting are separate steps.
  EXPECT_EQ(read(R"({"launch":{"subrenderWorkers":255}})").launch.subrenderWorkers, 255);
  // Out-of-set texts are read as they stand; validation refuses them later.
  EXPECT_EQ(read(R"({"launch":{"console":"ps5"}})").launch.console, "ps5");
}

TEST(ConfigJson, RefusesWrongKindsNullsAndRanges) {
  struct Case {
    const char* text;
    const char* says;
  };
  // Each row pairs a text with a part of its message. 6.0 and 1e3 are whole in value but written
  // as floating-point numbers, so integer fields refuse them; 18446744073709551616 is 2^64, one
  // above the largest. An array with more elements than the record has fields is refused as well.
  const Case cases[] = {
      {R"({"launch":{"subrenderWorkers":300}})", "u8"},
      {R"({"launch":{"subrenderWorkers":-1}})", "u8"},
      {R"({"launch":{"subrenderWorkers":6.0}})", "u8"},
      {R"({"launch":{"subrenderWorkers":null}})", "u8"},
      {R"({"launch":{"streamBudget":1e3}})", "u64"},
      {R"({"launch":{"cardBudget":18446744073709551616}})", "u64"},
      {R"({"language":null})", "a string"},
      {R"({"paths":{"gameDir":null}})", "a string"},
      {R"({"launch":{"skipIntro":1}})", "a boolean"},
      {R"({"theme":{"colors":{"bg":1}}})", "a string"},
      {R"({"theme":{"colors":[]}})", "a map"},
      {R"("config")", "struct Config"},
      {R"({"paths":5})", "struct Paths"},
      {R"({"launch":true})", "struct LaunchOptions"},
      {R"({"theme":null})", "struct Theme"},
      {R"({"ps5ProReplaced":"x"})", "struct Replaced"},
      {R"({"paths":["a","b","c","d","e","f"]})", "struct Paths with 5 elements"},
  };
  for (const auto& c : cases) {
    std::string e = read_error(c.text);
    EXPECT_NE(e.find(c.says), std::string::npos) << c.text << " -> " << e;
  }
}

TEST(ConfigJson, TextFormIsStrictAboutRepeatsTrailingTextNestingAndBom) {
  // A repeated record key fails; the ordinary parser would keep the last one silently.
  std::string e = read_error("{\n  \"launch\": {},\n  \"launch\": {}\n}");
  EXPECT_NE(e.find("duplicate field `launch`"), std::string::npos) << e;
  // The position is that of the second key, on the third line, not the end of the text.
  EXPECT_NE(e.find("line 3"), std::string::npos) << e;
  // The rule also holds for records inside the outer one.
  read_error(R"({"paths":{"gameDir":"a","gameDir":"b"}})");
  // Repeats of unknown keys and of map keys are allowed; a map keeps the last value.
  Config c = read(R"({"x":1,"x":2,"theme":{"colors":{"bg":"#000000","bg":"#ffffff"}}})");
  EXPECT_EQ(c.theme.colors.at("bg"), "#ffffff");

  // After the value only white space may follow; a second complete value is as wrong as stray
  // text.
  read_error(R"({} x)");
  read_error(R"({}{})");
  read_error("\xEF\xBB\xBF{}");
  // Empty text is an error, not an empty record, and an object left open is one too.
  read_error("");
  read_error(R"({"paths":{"gameDir":"a"})");
  // The library's reader stops at a NUL as at the end: what follows it must not go unread.
  EXPECT_NE(read_error(std::string("{}\n ") + '\0' + "{").find("NUL byte at line 2 column 2"),
            std::string::npos);

  // The outer object counts as one level, so 127 arrays make 128, the deepest text allowed; the
  // next case has 129. Depth counts even under a key that is otherwise ignored.
  std::string deep = R"({"x":)" + std::string(127, '[') + std::string(127, ']') + "}";
  read(deep);  // 128 levels
  std::string deeper = R"({"x":)" + std::string(128, '[') + std::string(128, ']') + "}";
  EXPECT_NE(read_error(deeper).find("recursion limit"), std::string::npos);
}

TEST(ConfigJson, TheFileAndACommandsArgumentReadMinusZeroAndDepthAlike) {
  // The sign alone does not make the number negative: -0 is accepted as 0 by the unsigned field,
  // on both ways in.
  const std::string text = R"({"launch":{"streamBudget":-0}})";
  EXPECT_EQ(read(text).launch.streamBudget, 0u);
  auto from_command = config_from_value(nlohmann::json::parse(text));
  ASSERT_TRUE(from_command) << from_command.error().text();
  EXPECT_EQ(from_command->launch.streamBudget, 0u);

  // Deep enough to end the process on the stack if it were walked by recursion.
  nlohmann::json deep = nlohmann::json::array();
  // Each turn moves the value into a new array around it. Copying would walk the whole nest again
  // each time.
  for (int i = 0; i < 200'000; ++i) deep = nlohmann::json::array({std::move(deep)});
  nlohmann::json wrapped = {{"x", std::move(deep)}};
  auto refused = config_from_value(wrapped);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text().find("recursion limit"), std::string::npos) << refused.error().text();
  // The same 129 levels the text reader refuses, this time in the ordered JSON type.
  auto ordered = config_from_value(nlohmann::ordered_json::parse(R"({"x":)" + std::string(128, '[') + std::string(128, ']') + "}"));
  EXPECT_FALSE(ordered) << "the limit is the file reader's";
}

TEST(ConfigJson, UnknownKeysAndOtherSpellingsAreDroppedOnTheNextWrite) {
  // Keys match by exact letter case, so GameDir is as unknown as "future". Unknown keys do not
  // fail the read, but nothing keeps them, so the next write loses them.
  Config c = read(R"({"paths":{"GameDir":"C:\\x"},"future":{"a":[1,2]},"launch":{"hdr2":1}})");
  EXPECT_EQ(c.paths.gameDir, "");
  auto text = config_text_compact(c);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->find("future"), std::string::npos);
  EXPECT_EQ(text->find("GameDir"), std::string::npos);
  EXPECT_EQ(text->find("hdr2"), std::string::npos);
}

TEST(ConfigJson, Ps5ProReplacedNullMeansNoneAndIsNotWritten) {
  Config none = read(R"({"ps5ProReplaced":null})");
  EXPECT_FALSE(none.ps5ProReplaced.has_value());
  EXPECT_EQ(config_text_compact(none)->find("ps5ProReplaced"), std::string::npos);

  // An empty object is a value with two empty maps and is written out as such; only null or an
  // absent key means none.
  Config empty = read(R"({"ps5ProReplaced":{}})");
  ASSERT_TRUE(empty.ps5ProReplaced.has_value());
  EXPECT_NE(config_text_compact(empty)->find(R"("ps5ProReplaced":{"before":{},"wrote":{}})"),
            std::string::npos);
}

TEST(ConfigJson, WritesKeysInDeclarationOrderAndMapsSorted) {
  Config c = read(R"({"theme":{"colors":{"fg":"#111111","bg":"#222222"}},
                      "launch":{"streamBudget":512,"advanced":"TAVERIN_LOG=\"x\"\\y"}})");
  auto compact = config_text_compact(c);
  ASSERT_TRUE(compact);
  // The whole text is compared, so a new, renamed or moved field shows up here. Unset numbers are
  // written as null, whereas an unset ps5ProReplaced leaves no key.
  EXPECT_EQ(*compact,
            R"({"paths":{"gameDir":"","taverinExe":"","dataDir":"","cacheDir":"","shaderReplace":""},)"
            R"("launch":{"console":"series-s","resolution":"default","skipIntro":false,)"
            R"("streamBudget":512,"cardBudget":null,"dlssPreset":"default","textureSharpness":"default",)"
            R"("subrenderWorkers":8,"dstorageCacheGb":null,"useMfgUnlocker":false,"mfgUnlocker":"",)"
            R"("displayMode":"default","hdr":"off","advanced":"TAVERIN_LOG=\"x\"\\y"},)"
            R"("theme":{"preset":"velmo","colors":{"bg":"#222222","fg":"#111111"}},)"
            R"("language":"","shortcutsAsked":false,"installDir":"","savesOffered":false})");
}

TEST(ConfigJson, PrettyTextReadsBackToAnEqualRecordAndTheSameText) {
  Config c;
  c.paths.gameDir = R"(D:\XboxGames\Zerath VI — “Séries”)";
  // The literal is split because \x takes every hex digit that follows, and the c of "control" is
  // one.
  c.paths.cacheDir = "/home/p/cache\twith\x01" "control";
  c.launch.cardBudget = 17592186044415ull;
  // Zero is a set value and has to come back as 0, not as null.
  c.launch.dstorageCacheGb = 0;
  c.language = "fr";
  c.ps5ProReplaced = Replaced{{{"dlssPreset", "default"}}, {{"dlssPreset", "K"}}};
  auto text = config_text_pretty(c);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("\n  \"paths\": {\n    \"gameDir\": "), std::string::npos) << *text;
  EXPECT_NE(text->find(R"(\u0001)"), std::string::npos);
  Config back = read(*text);
  EXPECT_EQ(back, c);
  // Equal records are not enough: the text must be stable too, so that saving again leaves the
  // file's bytes unchanged.
  EXPECT_EQ(*config_text_pretty(back), *text);
}

TEST(ConfigJson, ArgumentFormReadsTheSameRules) {
  using nlohmann::json;
  // Three elements fill console, resolution and skipIntro in that order; the later launch fields
  // take their defaults.
  auto c = config_from_value(json::parse(R"({"launch":["series-x","1920x1080",true]})"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->launch.console, "series-x");
  EXPECT_EQ(c->launch.resolution, "1920x1080");
  EXPECT_TRUE(c->launch.skipIntro);
  EXPECT_FALSE(config_from_value(json::parse(R"({"launch":{"subrenderWorkers":6.0}})")));
  EXPECT_FALSE(config_from_value(json::parse(R"({"language":null})")));
  auto wrong = config_from_value(json(42));
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().text().find("struct Config"), std::string::npos);
}

TEST(ConfigJson, APathThatIsNotUtf8CannotBeWritten) {
  Config c;
  // The bytes ff and fe never occur in UTF-8, yet a Linux file name may hold them. Writing fails,
  // because replacing the bytes would store the name of a different folder.
  c.paths.dataDir = "/data/\xff\xfe";
  auto text = config_text_pretty(c);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error().text(), "path contains invalid UTF-8 characters");
}

}  // namespace
}  // namespace velmo
