/*
 * Checks how the F1 menu options are kept in menu_style.ini, next to settings.ini in the 7952987A
 * folder of a data folder. The first tests read, decode and write that file directly. The later
 * ones go through save_settings, load_settings and the command table, where a key starting with
 * "menu_style." belongs to the menu file and any other key to settings.ini. Results join both
 * files again, with the prefix put back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "main/bridge.hpp"
#include "settings/menu_options.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

class MenuOptionsFile : public ::testing::Test {
 protected:
  test::TempDir dir;
  // Members are initialised in the order they are declared, so dir has to stay above state, which
  // is created from its path.
  Launcher state = Launcher::create(dir.path());
  fs::path menu() const { return menu_style_path(dir.path()); }
  fs::path ini() const { return settings_ini_path(dir.path()); }
  void write_menu(std::string_view bytes) const { dir.write("7952987A/menu_style.ini", bytes); }
};

TEST_F(MenuOptionsFile, OnlyValidLastValuesOfTheFourOptionsAreLoaded) {
  EXPECT_EQ(menu(), dir.path() / "7952987A" / "menu_style.ini");
  EXPECT_TRUE(load_menu_options(dir.path()).empty());
  // The last line of an option decides even when it is invalid: mfg_unlocker=2 cancels the valid 1
  // before it instead of falling back to it. A budget of 0 is refused, and vsync is not an F1 menu
  // option.
  write_menu(
      "display_mode=windowed\r\ncard_budget = 0\r\nstream_budget=512 \r\nmfg_unlocker=1\n"
      "mfg_unlocker=2\nvsync=1\n=x\nempty=\nno equals\n");
  EXPECT_EQ(load_menu_options(dir.path()),
            (MenuOptions{{"display_mode", "windowed"}, {"stream_budget", "512"}}));
  // A sign is refused although the number would fit; 1048576 is the highest budget accepted and
  // one more is not.
  write_menu("stream_budget=+512\ncard_budget=1048576\n");
  EXPECT_EQ(load_menu_options(dir.path()), (MenuOptions{{"card_budget", "1048576"}}));
  write_menu("card_budget=1048577\n");
  EXPECT_TRUE(load_menu_options(dir.path()).empty());
  // The value counts, not the number of digits.
  write_menu("card_budget=000000000512\nstream_budget=0000000\n");
  // 000000000512 amounts to 512 and keeps its spelling, while 0000000 is still zero and is
  // dropped.
  EXPECT_EQ(load_menu_options(dir.path()), (MenuOptions{{"card_budget", "000000000512"}}));
}

TEST_F(MenuOptionsFile, Utf16FilesAreReadInBothByteOrders) {
  auto utf16 = [](std::string_view ascii, bool little) {
    std::string out = little ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
    for (char c : ascii) {
      // The braces make a string of two characters; parentheses would pick the constructor that
      // takes a count and a character. Little-endian text has the letter first, big-endian the
      // zero byte.
      out += little ? std::string{c, '\0'} : std::string{'\0', c};
    }
    return out;
  };
  write_menu(utf16("display_mode = borderless\r\nmfg_unlocker=1\r\n", true));
  EXPECT_EQ(load_menu_options(dir.path()),
            (MenuOptions{{"display_mode", "borderless"}, {"mfg_unlocker", "1"}}));
  write_menu(utf16("card_budget=64\n", false) + "\x01");  // a final odd byte is ignored
  EXPECT_EQ(load_menu_options(dir.path()), (MenuOptions{{"card_budget", "64"}}));
  // The UTF-8 mark is removed and the invalid byte becomes U+FFFD. The literal is split because
  // the a would otherwise be read as part of the hex escape.
  EXPECT_EQ(decode_menu_text("\xEF\xBB\xBF" "a=\xff"), "a=\xEF\xBF\xBD");
  // These bytes hold the lone surrogate D800, which has no character of its own and also becomes
  // U+FFFD. The length 4 is needed because of the zero byte.
  EXPECT_EQ(decode_menu_text(std::string("\xFF\xFE\x00\xD8", 4)), "\xEF\xBF\xBD");
}

TEST_F(MenuOptionsFile, ChangesReplaceTheirLinesAndKeepEverythingElse) {
  write_menu("foo\ndisplay_mode=windowed\n");
  ASSERT_TRUE(write_menu_options(dir.path(), {{"display_mode", "borderless"}}));
  EXPECT_EQ(test::read_text(menu()), "foo\ndisplay_mode = borderless\n");
  // "default" is not stored; it removes the option's line. The line foo stays although it holds no
  // equals sign.
  ASSERT_TRUE(write_menu_options(dir.path(), {{"display_mode", "default"}}));
  EXPECT_EQ(test::read_text(menu()), "foo\n");

  // Both refusals must come before any writing, as the file is compared once more at the end.
  auto bad = write_menu_options(dir.path(), {{"mfg_unlocker", "2"}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "Invalid value for the F1 menu option mfg_unlocker");
  auto unknown = write_menu_options(dir.path(), {{"vsync", "1"}});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "Unknown F1 menu option vsync");
  EXPECT_EQ(test::read_text(menu()), "foo\n");
}

TEST_F(MenuOptionsFile, AnUnchangedOptionLeavesTheFileUntouchedAndNothingCreatesNoFile) {
  // Ten bytes: the mark and four UTF-16 characters. The literal is split before the 1 because
  // "\01" would be read as one octal escape.
  const std::string utf16("\xFF\xFE" "a\0=\0" "1\0\n\0", 10);
  write_menu(utf16);
  // The option has no line to remove, so nothing changes and the file keeps its UTF-16 bytes. A
  // real change below rewrites the whole file.
  ASSERT_TRUE(write_menu_options(dir.path(), {{"card_budget", "default"}}));
  EXPECT_EQ(test::read_text(menu()), utf16);
  ASSERT_TRUE(write_menu_options(dir.path(), {{"card_budget", "64"}}));
  EXPECT_EQ(test::read_text(menu()), "a=1\ncard_budget = 64\n");  // now UTF-8

  fs::remove(menu());
  ASSERT_TRUE(write_menu_options(dir.path(), {{"card_budget", "default"}}));
  EXPECT_FALSE(fs::exists(menu()));
}

TEST_F(MenuOptionsFile, SplittingChangesByPrefix) {
  // The prefix includes the dot, so menu_stylex is an ordinary setting. A bare "menu_style." gives
  // an empty option name, which goes to the menu side and is refused there as unknown.
  auto [ini_changes, menu_changes] =
      split_setting_changes({{"menu_style.display_mode", "windowed"}, {"menu_style.", "x"},
                             {"taa", "1"}, {"menu_stylex", "y"}});
  EXPECT_EQ(ini_changes, (SettingChanges{{"menu_stylex", "y"}, {"taa", "1"}}));
  EXPECT_EQ(menu_changes, (MenuOptions{{"", "x"}, {"display_mode", "windowed"}}));
  auto r = write_menu_options(dir.path(), {{"", "x"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Unknown F1 menu option ");
}

TEST_F(MenuOptionsFile, SaveAndLoadSettingsCarryBothFiles) {
  auto saved = settings::save_settings(
      state, dir.path(), {{"upscaler", "fsr"}, {"menu_style.display_mode", "borderless"}});
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(*saved, (SettingValues{{"menu_style.display_mode", "borderless"}, {"upscaler", "fsr"}}));
  // A new settings.ini gets a section line and CRLF line ends; the menu file has neither.
  EXPECT_EQ(test::read_text(ini()), "[picture]\r\nupscaler = fsr\r\n");
  EXPECT_EQ(test::read_text(menu()), "display_mode = borderless\n");

  auto loaded = settings::load_settings(state, dir.path());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, *saved);
}

TEST_F(MenuOptionsFile, ARefusedSettingChangesNeitherFile) {
  dir.write("7952987A/settings.ini", "taa=1\n");
  // The F1 menu change is valid by itself, so the missing menu file shows that the refused taa
  // value stops the save before either file is written.
  auto r = settings::save_settings(state, dir.path(),
                                   {{"taa", "7"}, {"menu_style.display_mode", "borderless"}});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Invalid value for Temporal anti-aliasing");
  EXPECT_EQ(test::read_text(ini()), "taa=1\n");
  EXPECT_FALSE(fs::exists(menu()));

  // Without F1-menu changes there is no menu_style.ini, but defaults are still cleaned.
  dir.write("7952987A/settings.ini", "taa=default\nfoo=1\n");
  ASSERT_TRUE(settings::save_settings(state, dir.path(), {}));
  EXPECT_EQ(test::read_text(ini()), "foo=1\n");
  EXPECT_FALSE(fs::exists(menu()));
}

TEST_F(MenuOptionsFile, TheDataFolderIsCheckedFirst) {
  // A plain file takes the place where the 7952987A folder belongs, so loading and saving must
  // both report it.
  dir.write("blocked/7952987A", "a file");
  for (auto r : {settings::load_settings(state, dir / "blocked"),
                 settings::save_settings(state, dir / "blocked", {{"taa", "1"}})}) {
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), (dir / "blocked/7952987A").string() + " is a file");
  }
  auto relative = settings::load_settings(state, "data");
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error().text(), "Choose an absolute path");
}

TEST_F(MenuOptionsFile, TheCommandsAnswerThroughTheTable) {
  App app;
  // Runs a command the way the table would. The name has to be in the table, because the result of
  // find_command is dereferenced at once.
  auto call = [&](std::string_view name, Json args) {
    return find_command(name)->handler(Invocation{name, args, state, app});
  };
  Json save = {{"dataDir", dir.path().string()}, {"changes", {{"menu_style.mfg_unlocker", "1"}}}};
  Reply saved = call("save_settings", save);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(saved->dump(), R"({"menu_style.mfg_unlocker":"1"})");
  Reply loaded = call("load_settings", Json{{"dataDir", dir.path().string()}});
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, *saved);
  // The number 1 stands where a text is wanted, so this fails as a bad argument and not as an
  // invalid value of taa. Only the start of the message is compared.
  Reply bad = call("save_settings", Json{{"dataDir", dir.path().string()}, {"changes", {{"taa", 1}}}});
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("invalid args `changes` for command `save_settings`: "));
}

}  // namespace
}  // namespace velmo
