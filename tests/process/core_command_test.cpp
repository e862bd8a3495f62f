/*
 * Builds the commands that start the core from a launcher config and checks their arguments,
 * environment, refusals and traces on disk. The command tests start from a Rig with a working
 * config and alter what they are about. The first one runs the commands with a fake core that
 * records each call; the others inspect the returned CoreCommand or its error. The prepare flag
 * decides whether a build may write files, so the order of builds within one Rig matters. The last
 * tests call two helpers directly: one edits the unlocker's ini text, the other finds a file in
 * the local data folder.
 */
#include "process/core_command.hpp"

#include <gtest/gtest.h>

#include <map>

#include "process/fake_core_fixture.hpp"
#include "process/scoped_env.hpp"
#include "settings/settings_ini.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using Env = std::map<std::string, std::string>;

// A game folder, the fake core, a data folder and a cache folder, all valid.
struct Rig {
  Rig() {
    // The space, quote and $( ) are deliberate: if the path went through a shell, it would run the
    // command and leave a file called pwned, which the first test looks for.
    game = core.dir() / "Zerath VI \"$(touch pwned)\"";
    // write() is given a path relative to the temporary folder, while game is a full path, hence
    // the conversion.
    core.dir().write((game / "game_scarlett_master.exe").lexically_relative(core.dir().path()).string(),
                     "game");
    config.paths.gameDir = game.string();
    config.paths.taverinExe = core.exe().string();
    config.paths.dataDir = (core.dir() / "data").string();
    // Only named here, not created: OnlyAPreparedBuildWritesBesideTheCore needs the folder to be
    // absent until a prepared build makes it.
    config.paths.cacheDir = (core.dir() / "cache").string();
  }
  Result<CoreCommand> build(Kind kind, bool prepare = true, CoreEnvironment env = {}) const {
    return core_command(config, core.folder(), kind, prepare, env);
  }
  // For tests that expect success. On an error it records the failure and returns an empty
  // command, so the caller does not dereference a result without a value.
  CoreCommand built(Kind kind, bool prepare = true) const {
    auto cmd = build(kind, prepare);
    EXPECT_TRUE(cmd) << cmd.error().text();
    return cmd ? *cmd : CoreCommand{};
  }
  void put(std::string_view relative, std::string_view content = "x") const {
    core.dir().write(relative, content);
  }

  test::FakeCore core;
  fs::path game;
  Config config;
};

// Cuts a recorded environment down to the variables the launcher is responsible for, since the
// child also inherits whatever the machine has set. An inherited core variable that slipped
// through would appear here as an extra entry and fail the comparison.
Env taverin_vars(const nlohmann::json& env) {
  Env out;
  for (const auto& [k, v] : env.items()) {
    if (is_taverin_name(k) || k == "NO_COLOR" || k == "VELMO_LAUNCHER") out[k] = v;
  }
  return out;
}

TEST(CoreCommand, EachKindReachesTheCoreWithItsOwnEnvironment) {
  Rig rig;
  rig.config.launch.advanced = "TAVERIN_LOG=debug; TAVERIN_SKIP_FILE_CHECK=1";
  rig.config.launch.streamBudget = 512;
  rig.config.launch.skipIntro = true;
  const std::string game = rig.game.string(), cache = rig.config.paths.cacheDir,
                    data = rig.config.paths.dataDir, core = rig.core.folder().string();
  // The launcher's own environment for this test.
  test::ScopedEnv lower("taverin_log", "trace"), game_dir("TAVERIN_GAME_DIR", "/somewhere/else"),
      bare("TAVERIN_", "bare"), near("TAVERINX", "kept"), other("VELMO_CORE_TEST", "kept");

  struct Case {
    Kind kind;
    std::vector<std::string> args;
    Env expected;
  };
  // The three sets build on each other: profile gets only this one, shaders adds the folders, play
  // adds the launch options. The log level stays "info" for the first two although the advanced
  // options ask for "debug", because those options reach play alone.
  const Env base = {{"TAVERIN_LOG", "info"}, {"NO_COLOR", "1"}, {"VELMO_LAUNCHER", "1"}};
  Env shaders = base;
  shaders.insert({{"TAVERIN_GAME_DIR", game}, {"TAVERIN_CACHE_DIR", cache}, {"TAVERIN_DATA_DIR", data}});
  Env play = shaders;
  // insert() leaves keys that already exist untouched, so the log level, present since base, has
  // to be replaced by assignment afterwards. No dlss or fsr files are put anywhere in this test,
  // and the folders beside the core are then the ones named.
  play.insert({{"TAVERIN_DLSS_PATH", core + "/dlss"},
               {"TAVERIN_FSR_PATH", core + "/fsr"},
               {"TAVERIN_MFG_UNLOCKER", "0"},
               {"TAVERIN_SUBRENDER_WORKERS", "8"},
               {"TAVERIN_SKIP_FILE_CHECK", "1"}});
  play["TAVERIN_LOG"] = "debug";  // the player's own value comes last and wins
  const std::vector<Case> cases = {
      {Kind::profile, {"nv-profile", "--check"}, base},
      {Kind::shaders, {"first-start", game + "/game_scarlett_master.exe"}, shaders},
      {Kind::play,
       {"run", game + "/game_scarlett_master.exe", "--execute", "--console", "series-s",
        "--stream-budget", "512", "--", "-skipToIIS"},
       play},
  };
  for (const auto& c : cases) {
    auto cmd = core_command(rig.config, rig.core.folder(), c.kind, true);
    ASSERT_TRUE(cmd) << cmd.error().text();
    // What is under test differs by kind. For play the arguments come from play_arguments, so the
    // later comparison checks that function; for the others the expected arguments are passed in
    // and the comparison shows that they reach the core unchanged.
    cmd->args = c.kind == Kind::play ? play_arguments(rig.config) : c.args;
    auto run = test::run_child(cmd->child_spec());
    EXPECT_EQ(run.status.code, 0u) << run.err;
  }

  auto calls = rig.core.calls();
  // Each child has ended before the next one starts, so the records are in the order of the cases
  // and can be matched by index.
  ASSERT_EQ(calls.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(kind_json(cases[i].kind));
    EXPECT_EQ(calls[i]["args"], cases[i].args);
    EXPECT_EQ(calls[i]["cwd"], rig.core.folder().string());
    EXPECT_EQ(taverin_vars(calls[i]["env"]), cases[i].expected);
    EXPECT_EQ(calls[i]["env"]["TAVERINX"], "kept");
    EXPECT_EQ(calls[i]["env"]["VELMO_CORE_TEST"], "kept");
  }
  // The game folder's odd name went through as one argument, never through a shell.
  EXPECT_FALSE(fs::exists(rig.core.folder() / "pwned"));
  EXPECT_FALSE(fs::exists(rig.core.dir() / "pwned"));
}

TEST(CoreCommand, PlayRowsFollowTheLaunchOptionsAndTheFolders) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> arrange;
    Env expected;  // name -> value, "" meaning not set
  };
  const std::vector<Case> cases = {
      {"components beside the game only",
       [](Rig& r) { r.put("Zerath VI \"$(touch pwned)\"/bin/dlss/nvngx_dlss.dll"); },
       {{"TAVERIN_DLSS_PATH", "@game/bin/dlss"}, {"TAVERIN_STREAMLINE_DIR", ""}}},
      {"components beside the core win",
       [](Rig& r) {
         r.put("core/fsr/amd_fidelityfx_loader_dx12.dll");
         r.put("Zerath VI \"$(touch pwned)\"/bin/fsr/amd_fidelityfx_loader_dx12.dll");
         r.put("core/xess/libxess_fg.dll");
         r.put("core/dlssnr/nvngx_dlssnr.dll");
         // Lies beside the game only, while the dlssnr file above lies beside the core. The row
         // expects one path from each place, so every component is looked up by itself.
         r.put("Zerath VI \"$(touch pwned)\"/bin/dlss-nr-compat/nvngx_dlssnr.dll");
       },
       {{"TAVERIN_FSR_PATH", "@core/fsr"},
        {"TAVERIN_XESS_PATH", "@core/xess"},
        {"TAVERIN_DLSS_NR_DIR", "@core/dlssnr"},
        {"TAVERIN_DLSS_NR_COMPAT_DIR", "@game/bin/dlss-nr-compat"}}},
      {"a folder named like the interposer is no component",
       [](Rig& r) {
         fs::create_directories(r.core.folder() / "streamline" / "sl.interposer.dll");
         r.put("core/mfg/MFGUnlocker.dll");
         // The unlocker's file is present, but without Streamline the variable is just "1". The
         // next row adds a real interposer file and gets the unlocker's full path instead.
         r.config.launch.useMfgUnlocker = true;
       },
       {{"TAVERIN_STREAMLINE_DIR", ""}, {"TAVERIN_MFG_UNLOCKER", "1"}}},
      {"unlocker beside the core with Streamline",
       [](Rig& r) {
         r.put("core/streamline/sl.interposer.dll");
         r.put("core/mfg/MFGUnlocker.dll");
         r.config.launch.useMfgUnlocker = true;
       },
       {{"TAVERIN_STREAMLINE_DIR", "@core/streamline"},
        {"TAVERIN_MFG_UNLOCKER", "@core/mfg/MFGUnlocker.dll"}}},
      {"unlocker off, the F1 menu holds its switch",
       [](Rig& r) { r.put("data/7952987A/menu_style.ini", "mfg_unlocker = 1\n"); },
       {{"TAVERIN_MFG_UNLOCKER", ""}}},
      {"the resolution goes into settings.ini on a prepared build",
       [](Rig& r) { r.config.launch.resolution = "1920x1080"; }, {{"TAVERIN_RESOLUTION", ""}}},
      {"the game's own resolution is kept",
       [](Rig& r) {
         r.config.launch.resolution = "1920x1080";
         r.put("data/7952987A/settings.ini", "[picture]\nresolution = 2560x1440\n");
       },
       {{"TAVERIN_RESOLUTION", ""}}},
      {"language without one in the game's settings",
       [](Rig& r) { r.config.language = "ru"; }, {{"TAVERIN_LANGUAGE", "ru"}}},
      {"the game's language wins",
       [](Rig& r) {
         // The launcher's "ru" is not passed on, because the variable would compete with the "de"
         // the game has already stored.
         r.config.language = "ru";
         r.put("data/7952987A/settings.ini", "language=de\n");
       },
       {{"TAVERIN_LANGUAGE", ""}}},
      {"a language outside the six", [](Rig& r) { r.config.language = "RU"; },
       {{"TAVERIN_LANGUAGE", ""}}},
      {"display, HDR, preset, sharpness, workers and cache cap",
       [](Rig& r) {
         r.config.launch.displayMode = "borderless";
         r.config.launch.hdr = "on";
         r.config.launch.dlssPreset = "K";
         r.config.launch.textureSharpness = "auto-soft";
         // Zero is a value here and not the same as unset: both this and the cache cap must arrive
         // as "0". The next row leaves the cap unset and expects no variable.
         r.config.launch.subrenderWorkers = 0;
         r.config.launch.dstorageCacheGb = 0;
       },
       {{"TAVERIN_DISPLAY_MODE", "borderless"},
        {"TAVERIN_HDR", "1"},
        {"TAVERIN_DLSS_PRESET", "K"},
        {"TAVERIN_MIP_BIAS", "auto-soft"},
        {"TAVERIN_SUBRENDER_WORKERS", "0"},
        {"TAVERIN_DSTORAGE_CACHE_GB", "0"}}},
      {"values left at their defaults or misspelled",
       [](Rig& r) {
         // Display modes are matched exactly, so the capital letter makes this an unknown value
         // and nothing is passed. HDR "off" likewise gives no variable rather than "0".
         r.config.launch.displayMode = "Windowed";
         r.config.launch.hdr = "off";
       },
       {{"TAVERIN_DISPLAY_MODE", ""},
        {"TAVERIN_HDR", ""},
        {"TAVERIN_DLSS_PRESET", ""},
        {"TAVERIN_MIP_BIAS", ""},
        {"TAVERIN_DSTORAGE_CACHE_GB", ""}}},
      {"the cache folder from the launch options",
       [](Rig& r) { r.config.launch.advanced = "TAVERIN_CACHE_DIR=/elsewhere/cache;TAVERIN_LOG=debug"; },
       {{"TAVERIN_CACHE_DIR", "/elsewhere/cache"}, {"TAVERIN_LOG", "debug"}}},
      {"an empty cache folder in the launch options",
       [](Rig& r) { r.config.launch.advanced = "TAVERIN_CACHE_DIR="; },
       {{"TAVERIN_CACHE_DIR", "@cache"}}},
      {"the core's own shader folder in other letters",
       [](Rig& r) { r.config.paths.shaderReplace = (r.core.folder() / "Shader-Replace").string(); },
       {{"TAVERIN_SHADER_REPLACE", ""}}},
      {"another shader folder",
       [](Rig& r) {
         // The folder has to exist, since a shader folder that is not there is refused, as
         // RefusalsComeInTheirOrder shows.
         fs::create_directories(r.core.dir() / "mine");
         r.config.paths.shaderReplace = (r.core.dir() / "mine").string();
       },
       {{"TAVERIN_SHADER_REPLACE", "@top/mine"}}},
  };
  for (const auto& c : cases) {
    // A new Rig for each row, so that files and options from one row cannot decide the next.
    Rig rig;
    c.arrange(rig);
    auto cmd = rig.build(Kind::play);
    ASSERT_TRUE(cmd) << c.what << ": " << cmd.error().text();
    for (const auto& [name, value] : c.expected) {
      std::string want = value;
      // The rows are written before any temporary folder exists, so tags stand for the folders
      // until now: "@game/bin/dlss" becomes the game folder followed by "/bin/dlss". After one
      // replacement the text no longer starts with "@", so no second tag can match.
      for (auto [tag, folder] : {std::pair{"@core", rig.core.folder()}, std::pair{"@game", rig.game},
                                 std::pair{"@cache", fs::path(rig.config.paths.cacheDir)},
                                 std::pair{"@top", rig.core.dir().path()}}) {
        if (want.starts_with(tag)) want = folder.string() + want.substr(std::string_view(tag).size());
      }
      // A variable that is not set reads as "", the same mark the rows use for it.
      EXPECT_EQ(cmd->env_value(name).value_or(""), want) << c.what << ": " << name;
    }
  }
}

TEST(CoreCommand, OnlyAPreparedBuildWritesBesideTheCore) {
  Rig rig;
  rig.put("core/streamline/sl.interposer.dll");
  rig.put("core/mfg/MFGUnlocker.dll");
  rig.config.launch.useMfgUnlocker = true;
  rig.config.launch.resolution = "1920x1080";
  const fs::path ini = rig.core.folder() / "RTX40MFG-UI.ini";
  const fs::path settings = settings_ini_path(rig.config.paths.dataDir);

  // fg-tools, recommend and the benchmark: nothing on disk changes, the variable carries it.
  auto quiet = rig.built(Kind::play, false);
  // The unprepared build has to come first, because the prepared one below creates the very files
  // and folder whose absence is checked here.
  EXPECT_EQ(quiet.env_value("TAVERIN_RESOLUTION"), "1920x1080");
  EXPECT_FALSE(fs::exists(ini));
  EXPECT_FALSE(fs::exists(settings));
  EXPECT_FALSE(fs::exists(rig.config.paths.cacheDir));

  auto prepared = rig.built(Kind::play, true);
  // The resolution now stands in settings.ini, so the variable is left out; each build hands it
  // over in one of the two ways only.
  EXPECT_EQ(prepared.env_value("TAVERIN_RESOLUTION"), std::nullopt);
  EXPECT_EQ(test::read_text(ini), "[Overlay]\r\nFirstLaunchMenuShown=1\r\n");
  EXPECT_EQ(load_game_settings(rig.config.paths.dataDir)->at("resolution"), "1920x1080");
  EXPECT_TRUE(fs::is_directory(rig.config.paths.cacheDir));

  // A file that already says so is left as it is, byte for byte.
  rig.put("core/RTX40MFG-UI.ini", "[overlay]\nFirstLaunchMenuShown = 1\n");
  rig.built(Kind::play, true);
  // The section in small letters and the blanks around "=" still count as a match. Otherwise the
  // file would have been rewritten with CR LF line ends.
  EXPECT_EQ(test::read_text(ini), "[overlay]\nFirstLaunchMenuShown = 1\n");

  // A file the launcher cannot read as UTF-8 (saved as UTF-16 by an editor) keeps every byte.
  const std::string utf16("\xff\xfe[\0O\0v\0e\0r\0l\0a\0y\0]\0\r\0\n\0", 22);
  rig.put("core/RTX40MFG-UI.ini", utf16);
  rig.built(Kind::play, true);
  EXPECT_EQ(test::read_text(ini), utf16);
}

TEST(CoreCommand, RefusalsComeInTheirOrder) {
  struct Case {
    const char* what;
    Kind kind;
    std::function<void(Rig&)> arrange;
    std::string error;  // empty: the build succeeds
  };
  const std::vector<Case> cases = {
      {"profile checks nothing", Kind::profile,
       [](Rig& r) { r.config.paths = Paths{"", r.config.paths.taverinExe, "", "", ""}; }, ""},
      {"no game folder", Kind::shaders, [](Rig& r) { r.config.paths.gameDir.clear(); },
       "Your Zerath VI folder is not set. Choose it in Settings \u2192 Game & Paths: the folder "
       "that contains game_scarlett_master.exe."},
      {"a relative cache folder before a missing data folder", Kind::play,
       [](Rig& r) {
         // Two things are wrong in this row, and the expected text shows which is looked at first:
         // the cache folder. Swapping the checks in core_command would turn the answer into the
         // one about the data folder.
         r.config.paths.cacheDir = "cache";
         r.config.paths.dataDir.clear();
       },
       "Choose an absolute path"},
      {"a shader folder that does not exist", Kind::shaders,
       [](Rig& r) { r.config.paths.shaderReplace = "/no/such/shaders"; },
       "Select a shader replacement folder"},
      {"no data folder", Kind::shaders, [](Rig& r) { r.config.paths.dataDir.clear(); },
       "The data folder (saves and settings) is not set. Choose it in Settings \u2192 Game & Paths."},
      {"shaders never look at the unlocker", Kind::shaders,
       [](Rig& r) {
         // The path below does not exist and would be refused for play. A shaders run does not use
         // the unlocker, so a bad setting there must not stop it.
         r.config.launch.useMfgUnlocker = true;
         r.config.launch.mfgUnlocker = "/no/such.dll";
       },
       ""},
      {"an unlocker that is not there", Kind::play,
       [](Rig& r) {
         r.put("core/streamline/sl.interposer.dll");
         r.config.launch.useMfgUnlocker = true;
         r.config.launch.mfgUnlocker = "/no/such.dll";
       },
       "Select an existing .dll file"},
  };
  for (const auto& c : cases) {
    Rig rig;
    c.arrange(rig);
    auto cmd = rig.build(c.kind);
    if (c.error.empty()) {
      EXPECT_TRUE(cmd) << c.what << ": " << cmd.error().text();
    } else {
      ASSERT_FALSE(cmd) << c.what;
      EXPECT_EQ(cmd.error().text(), c.error) << c.what;
    }
  }
}

TEST(CoreCommand, InheritedCoreVariablesAreRemovedWhateverTheirCase) {
  Rig rig;
  auto cmd = rig.build(Kind::profile, false,
                       CoreEnvironment{{"Taverin_Cache_Dir", "TAVERIN_", "TAVERIN", "TAVERINX_A",
                                        "PATH", "TAVERIN_LOG"}});
  ASSERT_TRUE(cmd);
  std::vector<std::string> removed, set;
  // A change without a value removes the variable and one with a value sets it, so this sorts the
  // names into two lists and keeps their order.
  for (const auto& change : cmd->env) (change.value ? set : removed).push_back(change.name);
  // The prefix has to include the underscore: "TAVERIN" and "TAVERINX_A" stay, while the bare
  // "TAVERIN_" goes. TAVERIN_LOG is in both lists, since the inherited value is dropped and the
  // launcher's own is set.
  EXPECT_EQ(removed, (std::vector<std::string>{"Taverin_Cache_Dir", "TAVERIN_", "TAVERIN_LOG"}));
  EXPECT_EQ(set, (std::vector<std::string>{"TAVERIN_LOG", "NO_COLOR", "VELMO_LAUNCHER"}));
}

TEST(MarkMfgMenuShown, KeepsEveryOtherLineAndWritesCrLf) {
  struct Case {
    std::string in;
    // No value means that the text already has the setting and nothing needs writing.
    std::optional<std::string> out;
  };
  // The key counts only inside the overlay section: a 0 there is replaced in place, while one
  // under [other] stays. A missing key goes to the end of the section, after its blank line and
  // before the next header. A header with a comment behind it is not recognised, so a new section
  // is added at the end, set off by a blank line unless the text already ends with one, as in the
  // "x=1" row.
  const std::vector<Case> cases = {
      {"", "[Overlay]\r\nFirstLaunchMenuShown=1\r\n"},
      {"[Overlay]\nFirstLaunchMenuShown = 1 \n", std::nullopt},
      {"a=1\n[OVERLAY]\r\nScale=2\nFirstLaunchMenuShown=0\n[other]\nx=1",
       "a=1\r\n[OVERLAY]\r\nScale=2\r\nFirstLaunchMenuShown=1\r\n[other]\r\nx=1\r\n"},
      {"[overlay]\nScale=2\n\n[other]\nFirstLaunchMenuShown=0\n",
       "[overlay]\r\nScale=2\r\n\r\nFirstLaunchMenuShown=1\r\n[other]\r\nFirstLaunchMenuShown=0\r\n"},
      {"[other]\nx=1\n[Overlay]", "[other]\r\nx=1\r\n[Overlay]\r\nFirstLaunchMenuShown=1\r\n"},
      {"[Overlay] ; mine\nx=1", "[Overlay] ; mine\r\nx=1\r\n\r\n[Overlay]\r\nFirstLaunchMenuShown=1\r\n"},
      {"x=1\n\n", "x=1\r\n\r\n[Overlay]\r\nFirstLaunchMenuShown=1\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(mark_mfg_menu_shown(c.in), c.out) << c.in;
}

TEST(CoreAppdataFile, FollowsTheLocalDataFolder) {
  {
    // The inner block ends this variable before the second half. There neither XDG_DATA_HOME nor
    // HOME is set, so no local data folder can be worked out and the result is empty rather than a
    // relative path.
    test::ScopedEnv xdg("XDG_DATA_HOME", "/data/local");
    EXPECT_EQ(core_appdata_file("nv-profile-set.txt"),
              fs::path("/data/local/Taverin/nv-profile-set.txt"));
  }
  test::ScopedEnv no_xdg("XDG_DATA_HOME", std::nullopt), no_home("HOME", std::nullopt);
  EXPECT_EQ(core_appdata_file("nv-heap-declined.txt"), std::nullopt);
}

}  // namespace
}  // namespace velmo
