/*
 * Checks which configuration values and which chosen paths are accepted, comparing the exact text
 * of a refusal. The value tests start from a default Config and change fields in it, so they also
 * need the defaults to pass. The path tests first give empty strings, then lay out files and
 * folders in a temporary folder and pass their paths. The last two tests cover what is built on
 * these checks: dropping the launcher's own path and finding the core's folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/environment.hpp"
#include "settings/validation.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Turns acceptance into "ok", so both outcomes can be compared as text and a failed test prints
// the refusal it got.
std::string refusal(const Status& s) { return s ? std::string("ok") : s.error().text(); }

TEST(ValidateConfig, EachValueIsCheckedInOrderWithItsText) {
  struct Case {
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(Config&);
    const char* says;
  };
  // Names are matched with their case: "Series-X" and "k" are refused, while "series-x" and "K"
  // pass in the next test. Numbers sit just outside their range, such as 4 and 9 for 5 to 8. A
  // colour needs '#' and six hexadecimal digits, so four or eight are refused, and "shadow" is
  // refused for its name although its value is well formed. With both warn and accent wrong,
  // accent is told, though it is written second.
  const Case cases[] = {
      {[](Config& c) { c.launch.console = "Series-X"; }, "Choose a console"},
      {[](Config& c) { c.launch.resolution = "800x600"; }, "Choose a supported resolution"},
      {[](Config& c) { c.launch.dlssPreset = "k"; }, "Choose a supported DLSS preset"},
      {[](Config& c) { c.launch.dlssPreset = "F"; }, "Choose a supported DLSS preset"},
      {[](Config& c) { c.launch.dlssPreset = "Z"; }, "Choose a supported DLSS preset"},
      {[](Config& c) { c.launch.textureSharpness = "soft"; }, "Choose a texture sharpness"},
      {[](Config& c) { c.launch.displayMode = "fullscreen"; }, "Choose a display mode"},
      {[](Config& c) { c.launch.hdr = "default"; }, "Choose an HDR mode"},
      {[](Config& c) { c.launch.subrenderWorkers = 4; }, "Subrender workers must be between 5 and 8"},
      {[](Config& c) { c.launch.subrenderWorkers = 9; }, "Subrender workers must be between 5 and 8"},
      {[](Config& c) { c.launch.streamBudget = 0; }, "Stream budget must be a positive number of MB"},
      {[](Config& c) { c.launch.cardBudget = 1ull << 44; }, "Card budget must be a positive number of MB"},
      {[](Config& c) { c.launch.dstorageCacheGb = 1ull << 34; }, "DirectStorage cache cap is too large"},
      {[](Config& c) { c.language = "EN"; }, "Unknown language"},
      {[](Config& c) { c.theme.preset = "dark"; }, "Unknown theme"},
      {[](Config& c) { c.theme.colors = {{"warn", "#12345"}, {"accent", "red"}}; },
       "Invalid theme color accent"},
      {[](Config& c) { c.theme.colors = {{"shadow", "#000000"}}; }, "Invalid theme color shadow"},
      {[](Config& c) { c.theme.colors = {{"bg", "#0000"}}; }, "Invalid theme color bg"},
      {[](Config& c) { c.theme.colors = {{"bg", "#00000000"}}; }, "Invalid theme color bg"},
      // Only the first problem is told: a bad console hides a bad language.
      {[](Config& c) {
         c.launch.console = "ps5";
         c.language = "it";
       },
       "Choose a console"},
  };
  for (const auto& c : cases) {
    // A new Config for each row keeps one row's change out of the next; the defaults must pass the
    // checks that run before the changed field, or another text would come first.
    Config config;
    c.change(config);
    auto s = validate_config(config);
    ASSERT_FALSE(s) << c.says;
    EXPECT_EQ(s.error().text(), c.says);
    // Nothing underlies these refusals, so no cause is attached.
    EXPECT_EQ(s.error().cause(), nullptr);
  }
}

// Two rounds cover both ends: workers 5 and then 8, cache cap 0 and then one below the refused 1
// << 34. Zero is allowed for the cache cap, though not for the stream budget, and an empty
// language passes.
TEST(ValidateConfig, AcceptsTheEdgesOfEveryRange) {
  Config c;
  c.launch.console = "series-x";
  c.launch.resolution = "1664x936";
  c.launch.dlssPreset = "K";
  c.launch.subrenderWorkers = 5;
  c.launch.streamBudget = 1;
  c.launch.cardBudget = (1ull << 44) - 1;
  c.launch.dstorageCacheGb = 0;
  c.language = "";
  c.theme = {"chalk", {{"accent", "#aBcDeF"}, {"ok", "#000000"}}};
  EXPECT_EQ(refusal(validate_config(c)), "ok");
  c.launch.dstorageCacheGb = (1ull << 34) - 1;
  c.launch.subrenderWorkers = 8;
  c.language = "ru";
  EXPECT_EQ(refusal(validate_config(c)), "ok");
}

TEST(PathNotSet, TheFourTextsWordForWord) {
  EXPECT_EQ(refusal(validate_path("gameDir", "")),
            "Your Zerath VI folder is not set. Choose it in Settings \u2192 Game & Paths: the folder "
            "that contains game_scarlett_master.exe.");
  EXPECT_EQ(refusal(validate_path("taverinExe", "")),
            "taverin.exe (Velmo core) is not set. Choose it in Settings \u2192 Game & Paths.");
  EXPECT_EQ(refusal(validate_path("dataDir", "")),
            "The data folder (saves and settings) is not set. Choose it in Settings \u2192 Game & Paths.");
  EXPECT_EQ(refusal(validate_path("cacheDir", "")),
            "The shader cache folder is not set. Choose it in Settings \u2192 Game & Paths.");
  // Goes through the table itself, so a row added to it is held to the same wording.
  for (const auto& row : PATH_NOT_SET_TEXTS) {
    EXPECT_NE(refusal(validate_path(row.key, "")).find("is not set. Choose it in Settings \u2192 Game & Paths"),
              std::string::npos);
  }
  // These two paths are optional, so an empty one passes.
  EXPECT_EQ(refusal(validate_path("mfgUnlocker", "")), "ok");
  EXPECT_EQ(refusal(validate_path("shaderReplace", "")), "ok");
  // The field name is judged before the value: an empty and an absolute path get the same answer.
  EXPECT_EQ(refusal(validate_path("coreDir", "")), "Unknown path field");
  EXPECT_EQ(refusal(validate_path("coreDir", "/x")), "Unknown path field");
}

class PathChecks : public ::testing::Test {
 protected:
  test::TempDir dir;
  std::string at(std::string_view rel) const { return (dir / rel).string(); }
};

TEST_F(PathChecks, CoreAndUnlockerAreFilesJudgedByTheirExtension) {
  dir.write("tools/core.EXE", "x");
  dir.write("tools/taverin", "x");
  // A folder with a fitting name shows that the extension alone is not enough. In turn core.EXE
  // passes, so neither the case of the extension nor the file's base name matters.
  fs::create_directories(dir / "tools/x.exe");
  dir.write("tools/unlock.Dll", "x");
  EXPECT_EQ(refusal(validate_path("taverinExe", at("tools/core.EXE"))), "ok");
  for (auto bad : {"tools/taverin", "tools/x.exe", "tools/missing.exe"}) {
    EXPECT_EQ(refusal(validate_path("taverinExe", at(bad))), "Select the game's runtime (taverin.exe)");
  }
  EXPECT_EQ(refusal(validate_path("taverinExe", "tools/taverin.exe")), "Choose an absolute path");
  EXPECT_EQ(refusal(validate_path("mfgUnlocker", at("tools/unlock.Dll"))), "ok");
  EXPECT_EQ(refusal(validate_path("mfgUnlocker", at("tools/core.EXE"))), "Select an existing .dll file");
  EXPECT_EQ(refusal(validate_path("mfgUnlocker", "unlock.dll")), "Choose an absolute path");
}

TEST_F(PathChecks, GameFolderAndShaderFolder) {
  dir.write("game/game_scarlett_master.exe", "x");
  fs::create_directories(dir / "empty");
  EXPECT_EQ(refusal(validate_path("gameDir", at("game"))), "ok");
  EXPECT_EQ(refusal(validate_path("gameDir", at("empty"))),
            "Select the folder containing game_scarlett_master.exe");
  EXPECT_EQ(refusal(validate_path("gameDir", "game")), "Choose an absolute path");
  // An empty folder is enough here, whereas gameDir needs the executable inside it.
  EXPECT_EQ(refusal(validate_path("shaderReplace", at("empty"))), "ok");
  EXPECT_EQ(refusal(validate_path("shaderReplace", at("game/game_scarlett_master.exe"))),
            "Select a shader replacement folder");
}

TEST_F(PathChecks, CacheAndDataFoldersNeedNotExistButMustNotBeFilesOrInTheSourceTree) {
  dir.write("notes.txt", "x");
  // This marker, even when empty, makes src a source tree. The check looks upwards through folders
  // that do not exist yet, so src/a/b/not-yet is refused as well.
  dir.write("src/.taverin-root", "");
  dir.write("data/7952987A", "not a folder");
  EXPECT_EQ(refusal(validate_path("cacheDir", at("new/deeper/cache"))), "ok");
  // The text names notes.txt, the existing file that blocks the way, and not the full path that
  // was asked for.
  EXPECT_EQ(refusal(validate_path("cacheDir", at("notes.txt/cache"))),
            fmt::format("{} is a file", at("notes.txt")));
  EXPECT_EQ(refusal(validate_path("cacheDir", "cache")), "Choose an absolute path");
  for (auto inside : {"src", "src/cache", "src/a/b/not-yet"}) {
    EXPECT_EQ(refusal(validate_path("cacheDir", at(inside))),
              "Choose a folder outside the TAVERIN source tree")
        << inside;
    EXPECT_EQ(refusal(validate_path("dataDir", at(inside))),
              "Choose a folder outside the TAVERIN source tree");
  }
  EXPECT_EQ(refusal(validate_path("cacheDir", at("other"))), "ok");
  // The data folder itself is fine, but its 7952987A entry must not be a file.
  EXPECT_EQ(refusal(validate_path("dataDir", at("data"))),
            fmt::format("{} is a file", at("data/7952987A")));
  EXPECT_EQ(refusal(validate_path("dataDir", at("fresh"))), "ok");
}

TEST_F(PathChecks, TheLauncherItselfIsRecognisedThroughLinks) {
#ifdef _WIN32
  // The skip returns from the test, so nothing after it runs on Windows.
  GTEST_SKIP() << "std::filesystem of MinGW makes no links to files";
#endif
  auto exe = platform::executable_path();
  ASSERT_TRUE(exe);
  // The running test program plays the launcher. The link has another path, so comparing path
  // texts would not find it; the link must be followed.
  fs::create_symlink(*exe, dir / "taverin.exe");
  EXPECT_TRUE(is_launcher_exe(dir / "taverin.exe"));
  EXPECT_FALSE(is_launcher_exe(dir / "missing.exe"));

  Paths linked;
  linked.taverinExe = at("taverin.exe");
  EXPECT_TRUE(forget_launcher_as_core(linked));
  EXPECT_EQ(linked.taverinExe, "");
  Paths missing;
  missing.taverinExe = at("missing.exe");
  // A path that leads to no file is not the launcher, so it is kept as it was.
  EXPECT_FALSE(forget_launcher_as_core(missing));
  EXPECT_EQ(missing.taverinExe, at("missing.exe"));
}

TEST_F(PathChecks, CoreFolderFallsBackUnlessTheCorePathChecksOut) {
  dir.write("core/taverin.exe", "x");
  Config c;
  // The fallback serves both an unset path and one that fails its check; a good path gives the
  // folder holding the file.
  EXPECT_EQ(core_folder(dir / "fallback", c), dir / "fallback");
  c.paths.taverinExe = at("core/missing.exe");
  EXPECT_EQ(core_folder(dir / "fallback", c), dir / "fallback");
  c.paths.taverinExe = at("core/taverin.exe");
  EXPECT_EQ(core_folder(dir / "fallback", c), dir / "core");
}

}  // namespace
}  // namespace velmo
