/*
 * Checks how the launcher's configuration file is loaded, corrected, filled with defaults and
 * saved, from the plain functions up to the commands the page calls. The fixture joins a temporary
 * folder, where the file lives, to a fake machine that supplies environment, home, executable and
 * video memory; a test lays its files and sets the fake first, then loads. Many tests compare the
 * file's bytes before and after, because whether a load writes matters as much as what it returns.
 * The killed-write pair runs this same test program again as a child process, steered by an
 * environment variable.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "main/bridge.hpp"
#include "main/text.hpp"
#include "main/windows_helpers.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "settings/config_file.hpp"
#include "settings/config_json.hpp"
#include "settings_test_support.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// The exact bytes a written file must hold: the pretty form plus one final newline. The result is
// dereferenced without a check, so pass only records whose texts are valid UTF-8.
std::string pretty(const Config& c) { return *config_text_pretty(c) + "\n"; }

// GoogleTest builds a fresh fixture for each test, so no folder content or fake setting passes
// from one test to the next.
class ConfigFile : public ::testing::Test {
 protected:
  test::TempDir dir;
  test::FakeMachine fm;
  fs::path file() const { return config_path(dir.path()); }

  // Working folder and executable both lie under the temporary folder, so what is searched for
  // beside them is looked for there and not on the real machine.
  void SetUp() override {
    fm.entries = &test::kQuickEntries;
    fm.working = dir / "work";
    fm.exe = dir / "apps/velmo/velmo.exe";
  }
  // With complete=false the folder gets the game's executable but not the rest of the expected
  // files, which is how a broken or stale installation is played.
  fs::path game(std::string_view rel, bool complete = true) {
    return test::lay_game(dir, rel, complete);
  }
  // The machine is built anew on each call, so a change to fm between two loads takes effect in
  // the second.
  Result<Config> load() { return load_config(dir.path(), fm.machine()); }
};

TEST_F(ConfigFile, AStoredFileReadsAndWritesBackByteForByte) {
  Config c;
  c.paths.gameDir = game("g").string();
  c.paths.dataDir = (dir / "data").string();
  c.launch.streamBudget = 2048;
  c.theme.colors = {{"fg", "#101010"}, {"bg", "#202020"}};
  // The first map is "before" and the second "wrote": taa was 1 and was replaced by 2.
  c.ps5ProReplaced = Replaced{{{"taa", "1"}}, {{"taa", "2"}}};
  ASSERT_TRUE(write_config(c, dir.path()));
  std::string text = test::read_text(file());
  EXPECT_TRUE(text.starts_with("{\n  \"paths\": {\n    \"gameDir\": ")) << text;
  EXPECT_TRUE(text.ends_with("}\n"));
  // Line ends stay plain newlines on Windows too; a stream in text mode would add carriage returns
  // there and break the comparison byte for byte.
  EXPECT_EQ(text.find("\r"), std::string::npos);

  auto loaded = load();
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(*loaded, c);
  // Saving what was just loaded must change nothing, otherwise an untouched configuration would
  // drift with each load and save.
  ASSERT_TRUE(write_config(*loaded, dir.path()));
  EXPECT_EQ(test::read_text(file()), text);
}

TEST_F(ConfigFile, AnOldOrPartialFileGainsItsDefaultsOnlyInMemoryUnlessCorrected) {
  fs::path g = game("g");
  // The path goes through dump() so that it arrives quoted and with the backslashes of a Windows
  // path escaped.
  std::string partial = R"({"paths":{"gameDir":)" + nlohmann::json(g.string()).dump() + R"(},"launch":{"hdr":"on"}})";
  // The byte order mark has to be dropped by the loader, since parse_config_json itself refuses
  // text that begins with one.
  dir.write("launcher-config.json", "\xEF\xBB\xBF" + partial);
  auto loaded = load();
  ASSERT_TRUE(loaded) << loaded.error().text();
  EXPECT_EQ(loaded->launch.hdr, "on");
  EXPECT_EQ(loaded->launch.console, "series-s");
  EXPECT_EQ(loaded->theme.preset, "velmo");
  EXPECT_EQ(test::read_text(file()), "\xEF\xBB\xBF" + partial);  // nothing needed correcting
}

// Each case stores a value that parses but is not kept: 12 workers become 8, 2 become 5, hdr
// "default" becomes "off" and the language "it" becomes empty. The parser alone would return the
// numbers as they stand, so the correction belongs to load_config, which then rewrites the file.
TEST_F(ConfigFile, CorrectionsOnLoadingAreWrittenBack) {
  struct Case {
    const char* launch;
    const char* language;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*check)(const Config&);
  };
  const Case cases[] = {
      {R"({"hdr":"default","subrenderWorkers":12})", "en",
       [](const Config& c) {
         EXPECT_EQ(c.launch.hdr, "off");
         EXPECT_EQ(c.launch.subrenderWorkers, 8);
       }},
      {R"({"subrenderWorkers":2})", "", [](const Config& c) { EXPECT_EQ(c.launch.subrenderWorkers, 5); }},
      {"{}", "it", [](const Config& c) { EXPECT_EQ(c.language, ""); }},
  };
  // A complete game folder leaves nothing to rediscover, so the value under test is the one that
  // gets corrected.
  fs::path g = game("g");
  for (const auto& c : cases) {
    // Doubled braces are literal ones for fmt. The path brings its own quotes from dump(), launch
    // is inserted as a ready object, and language is quoted by the format itself.
    dir.write("launcher-config.json", fmt::format(R"({{"paths":{{"gameDir":{}}},"launch":{},"language":"{}"}})",
                                                  nlohmann::json(g.string()).dump(), c.launch, c.language));
    auto loaded = load();
    ASSERT_TRUE(loaded) << loaded.error().text();
    c.check(*loaded);
    EXPECT_EQ(test::read_text(file()), pretty(*loaded)) << c.launch;
  }
}

// Correction and validation are separate steps. Here hdr can be corrected and "ps5" cannot, so the
// caller gets hdr "off" in memory while the file keeps "default" and all its other bytes.
TEST_F(ConfigFile, ACorrectedRecordThatStillFailsValidationIsAnsweredButNotWritten) {
  const std::string stored = R"({"launch":{"console":"ps5","hdr":"default"},"paths":{"gameDir":"/nowhere"}})";
  dir.write("launcher-config.json", stored);
  auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->launch.hdr, "off");
  EXPECT_EQ(loaded->launch.console, "ps5");
  EXPECT_EQ(test::read_text(file()), stored);
  Launcher state = Launcher::create(dir.path());
  // Saving the answered record runs into the validation error, and the message names the console,
  // not the game folder "/nowhere".
  auto saved = settings::save_config(state, *loaded);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().text(), "Choose a console");
}

TEST_F(ConfigFile, TheLauncherAsCoreIsForgottenAndAStaleGameFolderRediscovered) {
  // The test program stands in for the launcher here: the stored core path is compared with the
  // executable that is really running, not with the fake machine's exe.
  auto exe = platform::executable_path();
  ASSERT_TRUE(exe);
  fs::path stale = game("old", /*complete=*/false);
  // Games under the home folder is one of the search roots, so the complete folder laid here is
  // what rediscovery should come upon once home is set.
  fs::path found = game("home/Games/Zerath");
  fm.home = dir / "home";
  Config c;
  c.paths.gameDir = stale.string();
  c.paths.taverinExe = exe->string();
  dir.write("launcher-config.json", pretty(c));

  auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->paths.taverinExe, "");
  EXPECT_EQ(loaded->paths.gameDir, found.string());
  EXPECT_EQ(test::read_text(file()), pretty(*loaded));

  // While the player has said where the game is, or switched the test off, the folder stays.
  c.paths.taverinExe = "";
  // In the third case the environment stays empty and the switch comes from the record's own
  // advanced text, which must count just as much as the variable.
  for (auto [name, value, advanced] :
       {std::tuple{"TAVERIN_GAME_DIR", "/games/elsewhere", ""},
        std::tuple{"TAVERIN_SKIP_FILE_CHECK", "1", ""},
        std::tuple{"", "", "TAVERIN_SKIP_FILE_CHECK=1"}}) {
    // The variable of the previous round would otherwise still hold the folder in place and hide a
    // failure of this round.
    fm.env.clear();
    // An empty name marks the case that sets no variable.
    if (*name) fm.env[name] = value;
    c.launch.advanced = advanced;
    dir.write("launcher-config.json", pretty(c));
    auto kept = load();
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->paths.gameDir, stale.string()) << name << advanced;
    EXPECT_EQ(test::read_text(file()), pretty(c));
  }
}

// The fake executable lies in apps/velmo, so the core is found in that folder's bin and the data
// in apps/data, one level up. That data folder counts because it holds 7952987A.
TEST_F(ConfigFile, NoFileMeansDefaultsFromTheMachineAndNothingWritten) {
  fs::path g = game("home/Documents/Zerath");
  fm.home = dir / "home";
  dir.write("apps/velmo/bin/taverin.exe", "core");
  fs::create_directories(dir / "apps/data/7952987A");
  // 12ull << 30 is 12 GiB, above the limit for series-x that the next test pins down.
  fm.vram = 12ull << 30;
  auto loaded = load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->paths.gameDir, g.string());
  EXPECT_EQ(loaded->paths.taverinExe, (dir / "apps/velmo/bin/taverin.exe").string());
  EXPECT_EQ(loaded->paths.dataDir, (dir / "apps/data").string());
  EXPECT_EQ(loaded->paths.cacheDir, (dir / "apps/cache").string());  // beside data/7952987A
  EXPECT_EQ(loaded->paths.shaderReplace, "");
  EXPECT_EQ(loaded->launch.console, "series-x");
  // Looking at defaults must not create the file; it appears only through a save.
  EXPECT_FALSE(fs::exists(file()));
  // The video memory is asked for exactly once in the whole load.
  EXPECT_EQ(fm.vram_probes, 1);
}

// The limit is 11 GiB inclusive: 11 * 2^30 is 11811160064, which gives series-x, while one byte
// less gives series-s. An unknown amount is treated like a small one.
TEST_F(ConfigFile, DefaultsFollowTheEnvironmentAndTheVideoMemory) {
  struct Case {
    std::optional<std::uint64_t> vram;
    const char* console;
  };
  for (auto [vram, console] : {Case{12ull << 30, "series-x"}, Case{11811160064ull, "series-x"},
                               Case{11811160063ull, "series-s"}, Case{10ull << 30, "series-s"},
                               Case{std::nullopt, "series-s"}}) {
    // Search and memory size are passed in as arguments, so the limit is tested with an empty
    // search and without the fake's probe.
    EXPECT_EQ(make_default_config(dir.path(), GameDirSearch{}, vram, fm.machine()).launch.console, console);
  }
  fs::path g = game("gamefolder");
  // With TAVERIN_DATA_DIR empty, the data folder inside the game folder is taken, because it holds
  // 7952987A.
  fs::create_directories(g / "data/7952987A");
  fm.env = {{"TAVERIN_GAME_DIR", g.string()}, {"TAVERIN_DATA_DIR", ""},
            {"TAVERIN_CACHE_DIR", "/fast/cache"}, {"TAVERIN_SHADER_REPLACE", "/mods/shaders"}};
  Config c = default_config(dir.path(), fm.machine());
  EXPECT_EQ(c.paths.gameDir, g.string());
  EXPECT_EQ(c.paths.dataDir, (g / "data").string());  // an empty value counts as unset
  EXPECT_EQ(c.paths.cacheDir, "/fast/cache");
  EXPECT_EQ(c.paths.shaderReplace, "/mods/shaders");
  // Assigning the map replaces it whole, so the game, cache and shader variables from above are
  // gone as well.
  fm.env = {{"TAVERIN_DATA_DIR", "/saves"}};
  EXPECT_EQ(default_config(dir.path(), fm.machine()).paths.dataDir, "/saves");
  // Nothing is kept between calls: the next defaults see the changed environment.
  fm.env.clear();
  // With no variable set and no existing data folder found, the path falls back to "data" under
  // the configuration folder.
  EXPECT_EQ(default_config(dir.path(), fm.machine()).paths.dataDir, (dir / "data").string());
}

// A file that cannot be read is an error, never a reason to use defaults silently or to overwrite
// it: the player's text stays for repair by hand.
TEST_F(ConfigFile, ReadFailuresCarryTheirContextAndLeaveTheFileAlone) {
  dir.write("launcher-config.json", "{ not json");
  auto bad = load();
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().text().starts_with("Reading " + file().string() + ": ")) << bad.error().text();
  EXPECT_NE(bad.error().text().find("line 1"), std::string::npos);

  // These fail while being parsed, before any correction is tried. That is why 300 workers are
  // refused, as they do not fit in eight bits, while 12 would load and become 8.
  for (auto stored : {R"({"launch":{"subrenderWorkers":300}})", R"({"language":null})",
                      R"({"launch":{},"launch":{}})"}) {
    dir.write("launcher-config.json", stored);
    auto refused = load();
    ASSERT_FALSE(refused) << stored;
    EXPECT_TRUE(refused.error().text().starts_with("Reading " + file().string() + ": "));
    EXPECT_EQ(test::read_text(file()), stored);
  }

  fs::remove(file());
  // A folder in the file's place exists but cannot be read as a file, which sets this case apart
  // from an absent file, where defaults are answered. The context then says "Opening" and not
  // "Reading".
  fs::create_directory(file());
  auto unreadable = load();
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().text().starts_with("Opening " + file().string() + ": "))
      << unreadable.error().text();
}

// The page needs an answer to start at all, so a load error travels as the notice beside a default
// configuration and does not fail the call.
TEST_F(ConfigFile, BootstrapAnswersDefaultsWithANoticeWhenTheFileIsUnreadable) {
  dir.write("launcher-config.json", "{} trailing");
  Launcher state = Launcher::create(dir.path());
  auto info = settings::bootstrap_info(state, fm.machine(), {});
  EXPECT_TRUE(info["notice"].get<std::string>().starts_with("Reading " + file().string() + ": "));
  EXPECT_EQ(info["config"]["paths"]["cacheDir"], (dir / "cache").string());
  EXPECT_EQ(test::read_text(file()), "{} trailing");

  // An absent file is the normal first start: no notice, and bootstrap does not create the file
  // either.
  fs::remove(file());
  info = settings::bootstrap_info(state, fm.machine(), {});
  EXPECT_TRUE(info["notice"].is_null());
  EXPECT_FALSE(fs::exists(file()));
}

// Saves cut short by a crash leave temporary files in every folder the launcher writes; the
// first command of a start clears the old ones away.
TEST_F(ConfigFile, BootstrapClearsOldTemporaryFilesFromTheFoldersItSavesInto) {
  Config c;
  // The folders to clear are taken from the stored record, so it is written first: the data
  // folder's 7952987A and the core's own folder, besides the configuration folder.
  c.paths.dataDir = (dir / "data").string();
  c.paths.taverinExe = dir.write("core/taverin.exe", "core").string();
  ASSERT_TRUE(write_config(c, dir.path()));
  // last_write_time works on the file clock, so the age is computed on that clock. Five minutes is
  // enough to count as left over.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  std::vector<fs::path> stale;
  for (auto rel : {".tmpaaaaaa", "data/7952987A/.tmpbbbbbb", "core/.tmpcccccc"}) {
    stale.push_back(dir.write(rel, "half"));
    fs::last_write_time(stale.back(), old);
  }
  // Freshly written, so it may belong to a save still running in another process; removing it
  // would break that save.
  fs::path young = dir.write("data/7952987A/.tmpdddddd", "in progress");
  Launcher state = Launcher::create(dir.path());
  (void)settings::bootstrap_info(state, fm.machine(), {});
  for (const auto& p : stale) EXPECT_FALSE(fs::exists(p)) << p;
  EXPECT_TRUE(fs::exists(young));
}

TEST_F(ConfigFile, SaveConfigValidatesAndAFailedReplacementKeepsTheOldFile) {
  Launcher state = Launcher::create(dir.path());
  Config c;
  ASSERT_TRUE(settings::save_config(state, c));
  const std::string before = test::read_text(file());
  // Validation comes before writing, so a refused record never reaches the file.
  c.launch.dlssPreset = "Z";
  auto refused = settings::save_config(state, c);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "Choose a supported DLSS preset");
  EXPECT_EQ(test::read_text(file()), before);

  c.launch.dlssPreset = "A";
  ReplaceOps locked;
  int attempts = 0;
  // Only the rename step is replaced. It puts the new text in place of the old, so when it fails
  // the old file must still be whole.
  locked.rename = [&](const fs::path&, const fs::path&) {
    ++attempts;
    return platform::FileError{30, "Read-only file system"};
  };
  auto failed = write_config(c, dir.path(), locked);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text().starts_with("Replacing " + file().string() + ": Read-only file system"))
      << failed.error().text();
  // An error of this kind is reported after one attempt, without retries.
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(test::read_text(file()), before);
}

// The writer side of the killed-write test: replaces the file until it is killed.
TEST(ConfigKilledWriteChild, Writes) {
  // The variable is set only by the parent test; in an ordinary run this test skips, as its loop
  // would never end.
  auto folder = platform::get_env("VELMO_CONFIG_WRITER_DIR");
  if (!folder) GTEST_SKIP() << "run by ConfigKilledWrite only";
  Config a, b;
  // 4 MiB of 'a' against 3 MiB of 'b': long enough for a kill to land inside a write, and of
  // different length and content, so a mixture equals neither text.
  a.launch.advanced = std::string(4 << 20, 'a');
  b.launch.advanced = std::string(3 << 20, 'b');
  // Even turns write a and odd ones b. The result is ignored because a failed replacement is
  // simply followed by the next one.
  for (int i = 0;; ++i) (void)write_config(i % 2 ? b : a, *folder);
}

TEST(ConfigKilledWrite, AKilledWriterLeavesTheOldFileOrTheNewOneNeverAPart) {
  test::TempDir dir;
  Config a, b;
  // Must stay identical to the records of the writer test, since the file is compared with these
  // texts byte for byte.
  a.launch.advanced = std::string(4 << 20, 'a');
  b.launch.advanced = std::string(3 << 20, 'b');
  const std::string text_a = pretty(a), text_b = pretty(b);
  auto exe = platform::executable_path();
  ASSERT_TRUE(exe);

  // Each round waits for one more change than the last, from 2 up to 5, so the kills fall at
  // different moments.
  for (int round = 0; round < 4; ++round) {
    platform::ChildSpec spec;
    spec.program = *exe;
    // Without the filter the child would run the whole suite, this test included.
    spec.args = {"--gtest_filter=ConfigKilledWriteChild.Writes"};
    spec.env = {{"VELMO_CONFIG_WRITER_DIR", dir.path().string()}};
    spec.capture_output = false;
    platform::Child child;
    int code = 0;
    std::string why;
    ASSERT_TRUE(platform::Child::spawn(spec, child, code, why)) << why;
    // Let the writer replace the file a few times, then kill it wherever it stands. A torn
    // read ends the watch, so that the writer is never left running.
    int seen = 0;
    std::string last;
    bool torn = false;
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The deadline bounds the watch, so a writer that makes no progress cannot hang the suite.
    while (!torn && seen < round + 2 && std::chrono::steady_clock::now() < give_up) {
      std::string now = test::read_text(config_path(dir.path()));
      // An empty text is passed over, and so is one already seen. Changes missed between two reads
      // only prolong the watch.
      if (!now.empty() && now != last) {
        torn = now != text_a && now != text_b;
        EXPECT_FALSE(torn) << "a torn file of " << now.size() << " bytes";
        ++seen;
        last = std::move(now);
      }
      std::this_thread::yield();
    }
    ASSERT_EQ(child.terminate(), 0);
    // The writer must be gone before the final read, otherwise the file could still change under
    // it.
    child.wait();
    ASSERT_FALSE(torn);
    std::string after = test::read_text(config_path(dir.path()));
    EXPECT_TRUE(after == text_a || after == text_b) << "a torn file of " << after.size() << " bytes";
    auto parsed = parse_config_json(after);
    EXPECT_TRUE(parsed);
  }
}

// Goes through the command table as the page does, and fixes the shape of the reply the page
// relies on: its keys, the number of definitions and their first and last entry.
TEST(ConfigBridge, BootstrapAnswersItsNineKeysWith114Definitions) {
  test::TempDir dir;
  dir.write("game/game_scarlett_master.exe", "exe");
  Config c;
  c.paths.gameDir = (dir / "game").string();
  ASSERT_TRUE(write_config(c, dir.path()));
  // With the game folder given by the environment, no walk of this machine's drives runs.
  platform::set_env("TAVERIN_GAME_DIR", (dir / "game").string());
  Launcher state = Launcher::create(dir.path());
  const CommandSpec* cmd = find_command("bootstrap");
  ASSERT_NE(cmd, nullptr);
  Json args = Json::object();
  App app;
  Reply r = cmd->handler(Invocation{"bootstrap", args, state, app});
  // Unset before the reply is asserted: a failing ASSERT returns at once and would leave the
  // variable to the tests that follow in this process.
  platform::unset_env("TAVERIN_GAME_DIR");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->size(), 9u);
  EXPECT_EQ((*r)["appVersion"], "2.1.4");
  EXPECT_EQ((*r)["config"]["paths"]["gameDir"], (dir / "game").string());
  EXPECT_EQ((*r)["configPath"], config_path(dir.path()).string());
  // These are the launch options of a fresh Config, not those of the stored record.
  EXPECT_EQ((*r)["defaultLaunch"], Json::parse(config_text_compact(Config{}).value())["launch"]);
  ASSERT_EQ((*r)["definitions"].size(), 114u);
  EXPECT_EQ((*r)["definitions"][0]["key"], "language");
  EXPECT_EQ((*r)["definitions"][113]["key"], "texture_level_bias");
  EXPECT_TRUE((*r)["notice"].is_null());
  // The self-install state of where this test program runs.
  const Json self_install = (*r)["selfInstall"];
  std::vector<std::string> keys;
  for (const auto& item : self_install.items()) keys.push_back(item.key());
  // Comparing vectors checks the order of the keys as well as their presence.
  EXPECT_EQ(keys, (std::vector<std::string>{"state", "mode", "defaultDir", "currentDir", "drives", "lowSpaceBytes",
                                            "inPlace", "exeName"}));
  EXPECT_EQ(self_install["currentDir"], platform::executable_path()->parent_path().string());
  // The links this build can open, the three with fixed addresses always among them.
  const Json links = (*r)["links"];
  ASSERT_TRUE(links.is_array());
  EXPECT_EQ(links, Json(set_link_names()));
  for (const char* fixed : {"nvidia-driver", "xess-license", "dlssnr-source"}) {
    EXPECT_NE(std::find(links.begin(), links.end(), fixed), links.end()) << fixed;
  }
  const auto tool_page = link_address("nevrel");
  // An absent address becomes an explicit null, so the key is there either way.
  EXPECT_EQ((*r)["toolPage"], tool_page ? Json(*tool_page) : Json(nullptr));
}

TEST(ConfigBridge, SaveConfigAndCheckPathThroughTheTable) {
  test::TempDir dir;
  Launcher state = Launcher::create(dir.path());
  App app;
  // args is taken by value and lives until the handler returns. The name must be in the table, as
  // the lookup is not checked here.
  auto call = [&](std::string_view name, Json args) {
    return find_command(name)->handler(Invocation{name, args, state, app});
  };
  // 6.5 cannot be decoded into the record, so the command answers with the argument error before
  // validation, and nothing is written.
  Reply bad = call("save_config", Json::parse(R"({"config":{"launch":{"subrenderWorkers":6.5}}})"));
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().starts_with("invalid args `config` for command `save_config`: ")) << bad.error();
  EXPECT_FALSE(fs::exists(config_path(dir.path())));

  // This one decodes but fails validation, hence the bare message. Loading would have reset the
  // same language to empty; saving refuses it.
  Reply refused = call("save_config", Json::parse(R"({"config":{"language":"it"}})"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "Unknown language");
  // A record may be given as an array by position: the first element is paths, and the rest take
  // their defaults.
  Reply saved = call("save_config", Json::parse(R"({"config":[{"cacheDir":"x"}]})"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_TRUE(saved->is_null());
  EXPECT_TRUE(fs::exists(config_path(dir.path())));

  // The core is required, so an empty path is an error, while the shader folder below is optional
  // and may stay empty.
  Reply not_set = call("check_path", Json::parse(R"({"key":"taverinExe","path":""})"));
  ASSERT_FALSE(not_set);
  EXPECT_EQ(not_set.error(), "taverin.exe (Velmo core) is not set. Choose it in Settings \u2192 Game & Paths.");
  Reply fine = call("check_path", Json::parse(R"({"key":"shaderReplace","path":""})"));
  ASSERT_TRUE(fine);
  EXPECT_TRUE(fine->is_null());
}

TEST(ConfigBridge, APathBeyondAsciiFromThePageNamesTheFolderOnDisk) {
  test::TempDir dir;
  // On Windows a path built from plain narrow text goes through the system code page; utf8_path
  // keeps accented and Cyrillic letters intact.
  const fs::path folder = dir.path() / utf8_path("Jos\u00e9 \u0417\u0435\u0440\u0430\u0442");
  fs::create_directories(folder);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // command looks for it.
  std::ofstream(folder / "taverin.exe") << "exe";
  Launcher state = Launcher::create(dir.path());
  App app;
  // The page's message holds UTF-8 text.
  const Json args = {{"key", "taverinExe"}, {"path", path_text(folder / "taverin.exe")}};
  Reply r = find_command("check_path")->handler(Invocation{"check_path", args, state, app});
  EXPECT_TRUE(r) << r.error();
}

}  // namespace
}  // namespace velmo
