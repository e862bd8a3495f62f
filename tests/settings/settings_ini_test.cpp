/*
 * Pins down how the text of settings.ini is read, changed and saved, from single lines up to whole
 * files on disk. The text functions are tried first on literal strings, with whole outputs
 * compared byte for byte, so a stray space or line end fails a case. The reader is then run on
 * what the writer produced, which ties the two together. The last group saves through
 * write_game_settings into a temporary folder and checks both the answer and the file left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/settings_ini.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// A refused change is recorded as a failure here and answered with a placeholder, so `*out` is not
// read without a value and a table loop goes on to its next case.
std::string applied(std::string_view text, const SettingChanges& changes) {
  auto out = apply_setting_changes(text, changes);
  EXPECT_TRUE(out) << (out ? "" : out.error().text());
  return out ? *out : std::string("<error>");
}

TEST(SettingsIniLines, SettingCommentAndSectionLines) {
  using KV = std::pair<std::string, std::string>;
  EXPECT_EQ(parse_ini_line("  taa = 2 ; mine"), (KV{"taa", "2"}));
  EXPECT_EQ(parse_ini_line("upscaler=dlss#x"), (KV{"upscaler", "dlss"}));
  // An empty key or an empty value still makes a setting line; it is the missing '=' in the list
  // below that makes "no equals" none.
  EXPECT_EQ(parse_ini_line("=x"), (KV{"", "x"}));
  EXPECT_EQ(parse_ini_line("key="), (KV{"key", ""}));
  for (auto none : {"", "   ", "# c", " ; c", "[picture]", "no equals"}) {
    EXPECT_EQ(parse_ini_line(none), std::nullopt) << none;
  }
  // The two spaces of indentation stay, while the space between the value and the ';' goes with
  // the setting.
  EXPECT_EQ(leftover_comment("  upscaler=dlss ; mine"), "  ; mine");
  EXPECT_EQ(leftover_comment("upscaler=dlss"), std::nullopt);
  // The '#' stands before the '=', so the line holds no setting whose removal could leave a
  // comment.
  EXPECT_EQ(leftover_comment("a#b=c"), std::nullopt);
}

TEST(SettingsIniRead, LastRecognisedLineWinsAndValuesAreNormalised) {
  // An unrecognised value does not displace an earlier good one, so taa stays 1 after "nonsense".
  // "Default" is recognised, so it cancels the earlier motion_blur=on and the key is absent from
  // the result.
  SettingValues v = parse_game_settings(
      "\xEF\xBB\xBF[picture]\r\nupscaler=DLSS\r\nresolution=4k\r\nframe_rate=1000\r\n"
      "taa=1\ntaa=nonsense\nmotion_blur=on\nmotion_blur=Default\nunknown=1\nhud_scale = 0.75 # x");
  EXPECT_EQ(v, (SettingValues{{"frame_rate", "unlimited"},
                              {"hud_scale", "75%"},
                              {"resolution", "3840x2160"},
                              {"taa", "1"},
                              {"upscaler", "dlss"}}));
  // The resolution is the exception: its "default" is kept as a value, where motion_blur above
  // loses its entry.
  EXPECT_EQ(parse_game_settings("resolution=default"), (SettingValues{{"resolution", "default"}}));
  EXPECT_TRUE(parse_game_settings("").empty());
}

TEST(SettingsIniWrite, RefusesUnknownKeysAndValuesWithTheirTexts) {
  // The reader turns "DLSS" into "dlss", but a change must already be spelt exactly. The text
  // shows the setting's label, since the key passed in was "upscaler".
  auto bad_value = apply_setting_changes("", {{"upscaler", "DLSS"}});
  ASSERT_FALSE(bad_value);
  EXPECT_EQ(bad_value.error().text(), "Invalid value for Upscaler");
  auto bad_key = apply_setting_changes("", {{"Upscaler", "dlss"}});
  ASSERT_FALSE(bad_key);
  EXPECT_EQ(bad_key.error().text(), "Unknown setting Upscaler");
}

TEST(SettingsIniWrite, LineEndingsCommentsAndUnknownKeysAreKept) {
  struct Case {
    const char* name;
    std::string before;
    SettingChanges changes;
    std::string after;
  };
  // Existing lines keep their own spacing ("taa =1 ;note" becomes "taa =2 ;note") and are changed
  // where they stand, even outside a section; added lines are written as "key = value". Rows with
  // no changes show what any save does: defaults are dropped, line ends are made alike and unknown
  // values stay. Section names match in any case, and a missing section is added at the end after
  // a blank line.
  const Case cases[] = {
      {"empty text gets CRLF and a new section", "", {{"upscaler", "fsr"}},
       "[picture]\r\nupscaler = fsr\r\n"},
      {"LF file stays LF", "a=1\nupscaler=dlss\n", {{"upscaler", "fsr"}}, "a=1\nupscaler=fsr\n"},
      {"CRLF anywhere makes every line CRLF", "a=1\nb=2\r\n", {}, "a=1\r\nb=2\r\n"},
      {"comments, blank lines and unknown keys stay",
       "# mine\n\n[picture]\n; note\nfoo = bar\ntaa =1 ;note\n", {{"taa", "2"}},
       "# mine\n\n[picture]\n; note\nfoo = bar\ntaa =2 ;note\n"},
      {"a comment right after the value gets a space", "upscaler=dlss#x\n", {{"upscaler", "fsr"}},
       "upscaler=fsr #x\n"},
      {"the later of two lines is changed, the earlier removed", "taa=1\nx=y\ntaa=2\n",
       {{"taa", "0"}}, "x=y\ntaa=0\n"},
      {"a removed line leaves its comment", "taa=1 ; first\ntaa=2\n", {{"taa", "0"}},
       "; first\ntaa=0\n"},
      {"default removes every line, keeping comments with their indentation",
       "upscaler=fsr\n  upscaler=dlss ; mine\n", {{"upscaler", "default"}}, "  ; mine\n"},
      {"a line restating a default goes on any save", "motion_blur=Default\nfoo=1\n", {}, "foo=1\n"},
      {"a line with an unknown value stays", "motion_blur=maybe\n", {}, "motion_blur=maybe\n"},
      {"a key whose last value is default loses its earlier lines too",
       "taa=1\ntaa=default\nupscaler=fsr\n", {}, "upscaler=fsr\n"},
      {"the resolution keeps default as a value", "", {{"resolution", "default"}},
       "[picture]\r\nresolution = default\r\n"},
      {"an unchanged resolution=default line stays", "resolution=default\n", {},
       "resolution=default\n"},
      {"new keys go into their sections in table order", "[picture]\nfoo=1\n",
       {{"taa", "1"}, {"upscaler", "off"}, {"gamma", "3"}, {"tree_quality", "low"}},
       "[picture]\nfoo=1\nupscaler = off\ntaa = 1\ngamma = 3\n\n[untested]\ntree_quality = low\n"},
      {"an advanced key goes after the last setting line of its section",
       "[Untested]\nx=1\n\n[other]\n", {{"tree_quality", "high"}},
       "[Untested]\nx=1\ntree_quality = high\n\n[other]\n"},
      {"a section without setting lines gets the line right after its header",
       "[picture]\n# c\n[other]\na=b", {{"taa", "2"}}, "[picture]\ntaa = 2\n# c\n[other]\na=b\n"},
      {"a byte-order mark stays in front", "\xEF\xBB\xBFtaa=1\r\n", {{"taa", "2"}},
       "\xEF\xBB\xBFtaa=2\r\n"},
      {"nothing left gives the mark alone", "\xEF\xBB\xBFtaa=1\n", {{"taa", "default"}},
       "\xEF\xBB\xBF"},
  };
  for (const auto& c : cases) EXPECT_EQ(applied(c.before, c.changes), c.after) << c.name;
}

// What the writer keeps, the reader must skip alike, and what the writer leaves is what the
// save answers: the new text read back has the change, and saving it again changes nothing.
TEST(SettingsIniWrite, ReaderAndWriterAgreeOnMarksAndLineEnds) {
  const std::string mark = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string before;
    SettingChanges changes;
    std::string after;
    SettingValues values;
  };
  // A lone CR counts as a line end beside a known setting and is written as LF, but inside the
  // unknown "foo=a\rb" it stays. In the row with the mark on a later line, removing the first line
  // would bring the mark to the front, where it would be skipped and taa=1 would become a setting;
  // the blank line put before it prevents that, so the values are empty.
  const Case cases[] = {
      {"two marks: the line behind them is a setting", mark + mark + "upscaler=dlss",
       {{"upscaler", "default"}}, mark + mark, {}},
      {"two marks kept in front of a changed line", mark + mark + "taa=1\r\nfoo=\xEF\xBB\xBF\r\n",
       {{"taa", "2"}}, mark + mark + "taa=2\r\nfoo=\xEF\xBB\xBF\r\n", {{"taa", "2"}}},
      {"a bare CR at the end does not turn the file CR LF", "a=1\nupscaler=dlss\r",
       {{"upscaler", "fsr"}}, "a=1\nupscaler=fsr\n", {{"upscaler", "fsr"}}},
      {"a lone CR ends a line for the reader too", "upscaler=dlss\rtaa=1\n", {{"gamma", "3"}},
       "upscaler=dlss\ntaa=1\n\n[picture]\ngamma = 3\n",
       {{"gamma", "3"}, {"taa", "1"}, {"upscaler", "dlss"}}},
      {"a lone CR after a line the launcher does not know stays one", "foo=a\rb\r\ntaa=1\r\n", {{"taa", "2"}},
       "foo=a\rb\r\ntaa=2\r\n", {{"taa", "2"}}},
      // Once the setting before it is gone, the marked line must not come first.
      {"a mark that began a later line stays in that line", "upscaler=dlss\n" + mark + "taa=1\n",
       {{"upscaler", "default"}}, "\n" + mark + "taa=1\n", {}},
      {"unknown lines stay byte for byte", "  Odd Key =\t\xC3\xA9 ; x\r\n[x]\r\n=\r\n", {{"taa", "1"}},
       "  Odd Key =\t\xC3\xA9 ; x\r\n[x]\r\n=\r\n\r\n[picture]\r\ntaa = 1\r\n", {{"taa", "1"}}},
  };
  for (const auto& c : cases) {
    std::string after = applied(c.before, c.changes);
    EXPECT_EQ(after, c.after) << c.name;
    EXPECT_EQ(parse_game_settings(after), c.values) << c.name;
    // The same changes applied again must find their work done: a second "gamma = 3" or another
    // blank line would show here.
    EXPECT_EQ(applied(after, c.changes), after) << c.name << ": a second save";
  }
  // Read straight from the file as the core left it.
  EXPECT_EQ(parse_game_settings(mark + mark + "upscaler=dlss"), (SettingValues{{"upscaler", "dlss"}}));
  EXPECT_EQ(parse_game_settings("upscaler=dlss\rtaa=1"), (SettingValues{{"taa", "1"}, {"upscaler", "dlss"}}));
}

class SettingsIniFile : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Files are laid down under the literal 7952987A/settings.ini but looked up through this, so the
  // tests hold as long as both name the same place; the first test compares them.
  fs::path ini() const { return settings_ini_path(dir.path()); }
};

TEST_F(SettingsIniFile, AMissingFileIsCreatedAndTheValuesAnswered) {
  auto v = write_game_settings(dir.path(), {{"upscaler", "fsr"}});
  ASSERT_TRUE(v) << v.error().text();
  EXPECT_EQ(*v, (SettingValues{{"upscaler", "fsr"}}));
  EXPECT_EQ(test::read_text(ini()), "[picture]\r\nupscaler = fsr\r\n");
  EXPECT_EQ(ini(), dir.path() / "7952987A" / "settings.ini");
}

TEST_F(SettingsIniFile, ASaveWithoutChangesCreatesAnEmptyFileAndLeavesAnUnchangedOneAlone) {
  // The file is created even with nothing to put in it, and it gets neither a section header nor a
  // mark.
  ASSERT_TRUE(write_game_settings(dir.path(), {}));
  EXPECT_TRUE(fs::exists(ini()));
  EXPECT_EQ(test::read_text(ini()), "");

  dir.write("7952987A/settings.ini", "taa=1\n");
  // The file is dated an hour back so that a rewrite would show as a newer time; without this, a
  // quick rewrite could fall on the same stamp. The stamp is then read back because the file
  // system may round what it stores.
  fs::last_write_time(ini(), fs::file_time_type::clock::now() - std::chrono::hours(1));
  auto stamp = fs::last_write_time(ini());
  ASSERT_TRUE(write_game_settings(dir.path(), {{"taa", "1"}}));
  EXPECT_EQ(fs::last_write_time(ini()), stamp);
}

TEST_F(SettingsIniFile, ARefusedChangeOrAnUnreadableFileWritesNothing) {
  dir.write("7952987A/settings.ini", "taa=1\n");
  // One bad value refuses the whole save: upscaler=fsr is valid, yet it is not written either.
  EXPECT_FALSE(write_game_settings(dir.path(), {{"taa", "9"}, {"upscaler", "fsr"}}));
  EXPECT_EQ(test::read_text(ini()), "taa=1\n");

  // The byte 0xFF cannot occur in UTF-8. Such a file fails to read instead of counting as a line
  // with an unknown value, so a save cannot replace text it did not understand.
  dir.write("7952987A/settings.ini", "taa=\xff\n");
  auto r = write_game_settings(dir.path(), {{"taa", "2"}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("Reading " + ini().string() + ": "));
  EXPECT_EQ(test::read_text(ini()), "taa=\xff\n");
  EXPECT_FALSE(load_game_settings(dir.path()));
}

TEST_F(SettingsIniFile, AFailedReplacementKeepsTheOldFile) {
  dir.write("7952987A/settings.ini", "taa=1\n");
  // Just the rename is replaced, with one that reports an error, so the save fails at the step
  // that would put the new text in place of the old.
  ReplaceOps refuse;
  refuse.rename = [](const fs::path&, const fs::path&) { return platform::FileError{28, "No space left on device"}; };
  auto r = write_game_settings(dir.path(), {{"taa", "2"}}, refuse);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text().find("No space left on device"), std::string::npos);
  EXPECT_EQ(test::read_text(ini()), "taa=1\n");
}

}  // namespace
}  // namespace velmo
