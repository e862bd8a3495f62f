// The check rows over an injected machine: probe, running programs, registry values, free
// space, the core's heap check and a small manifest.
#include <gtest/gtest.h>

#include <map>

#include "main/hardware_probe.hpp"
#include "pcsetup/pc_checks.hpp"
#include "process/gpu_preference.hpp"
#include "support/temp_dir.hpp"

namespace velmo::pcsetup {
namespace {

namespace fs = std::filesystem;
// Runs `run_pc_checks` over a machine made up of plain fixture members and compares the rows it
// returns. The functions in `env` read those members each time they are called, so a test changes
// a member, calls `checks()` again and picks out a row by its id. Rows that do not apply are left
// out, and their absence is tested as a null `Json`. Changes stay in place until the test ends, so
// later steps in a test often build on earlier ones.
constexpr std::uint64_t GiB = 1ull << 30;

class PcChecks : public ::testing::Test {
 protected:
  // The starting machine has one NVIDIA adapter, a driver at exactly 572.16 and a system managed
  // pagefile. The registry holds nothing else, so any other value reads as absent until a test
  // adds it.
  PcChecks() {
    probe.gpu = "NVIDIA GeForce RTX 4070";
    probe.vendor_id = kVendorNvidia;
    probe.vram_gib = 12;
    probe.adapter_count = 1;
    probe.ram_gib = 32;
    probe.nv_driver_known = true;
    probe.nv_driver_major = 572;
    probe.nv_driver_minor = 16;
    registry[{std::string(kPagefileKey), "PagingFiles"}] = R"(?:\pagefile.sys)";
    // The core has to exist as a file, since the GPU preference row is left out when it does not.
    core = dir.write("core/taverin.exe", "core");
    config.paths.taverinExe = core.string();
    config.paths.cacheDir = (dir / "cache").string();
    env.probe = [this] { return probe; };
    env.running_programs = [this] { return running; };
    // An absent value is `nullopt` and not an empty string; the checks tell an unreadable setting
    // from one that is turned off.
    env.reg_query = [this](const std::string& k, const std::string& v) -> std::optional<std::string> {
      auto it = registry.find({k, v});
      if (it == registry.end()) return std::nullopt;
      return it->second;
    };
    env.nv_profile_check = [this](const fs::path&, const fs::path&) { return heap_check; };
    // The path is only noted and no preference is stored, so the check that follows still finds
    // none.
    env.ensure_gpu_preference = [this](const fs::path& exe) { ensured.push_back(exe); };
    // The path is noted before the answer is given, so a test can also show that no drive was
    // asked about.
    env.free_space = [this](const fs::path& p) -> std::optional<std::uint64_t> {
      asked_free.push_back(p);
      return free_bytes;
    };
    // The return type has to be written out: without it the lambda would return a copy of the list
    // instead of a reference to the member.
    env.manifest = [this]() -> const GameFiles& { return manifest; };
    // Reports the variable as unset, so the environment of the machine running the tests cannot
    // switch the file check off.
    env.skip_file_check_env = [] { return std::optional<std::string>(); };
  }

  Json checks(std::string console = "series-x", std::string texture = "default") {
    return run_pc_checks(config, core.parent_path(), console, texture, env);
  }
  static std::vector<std::string> ids(const Json& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r["id"]);
    return out;
  }
  // Gives a null `Json` when no row has the id, so comparing the result with `nullptr` asks
  // whether the row is absent.
  static Json row(const Json& rows, std::string_view id) {
    for (const auto& r : rows) {
      if (r["id"] == id) return r;
    }
    return nullptr;
  }
  // Builds the form used by `measured` and `expected`: a text with its placeholders still
  // unfilled, and the values by name. `detail`, by contrast, is a finished sentence.
  static Json text(std::string t, Json vars = Json::object()) { return Json{{"text", t}, {"vars", vars}}; }

  test::TempDir dir;
  fs::path core;
  Config config;
  SystemProbe probe;
  std::vector<std::string> running;
  std::map<std::pair<std::string, std::string>, std::string> registry;
  // 0 stands for a heap that is large enough and 1 for the driver's default; no value, or another
  // number such as 3, leaves the row out.
  std::optional<std::uint32_t> heap_check = 0;
  std::vector<fs::path> ensured, asked_free;
  std::optional<std::uint64_t> free_bytes = 200 * GiB;
  GameFiles manifest;
  CheckEnv env;
};

TEST_F(PcChecks, ATwelveGigabyteNvidiaDesktopGivesItsRowsInOrder) {
  auto rows = checks();
  // The list is compared in order, so a row that moves fails here just like one that is missing.
  // `gpupref` is absent because there is one adapter, and `overlays` because nothing is running.
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"gpu", "driver", "preset", "pagefile", "nvprofile", "hags",
                                                 "gamefiles", "remappers", "memory"}));
  // The one place where a whole row is compared, which fixes the set of fields each row of this
  // kind carries, including the null ones.
  EXPECT_EQ(rows[0], (Json{{"id", "gpu"},
                           {"title", "Graphics card"},
                           {"status", "ok"},
                           {"detail", "NVIDIA GeForce RTX 4070 · 12 GB VRAM"},
                           {"fix", nullptr},
                           {"admin", false},
                           {"reboot", false},
                           {"measured", text("{gpu} · {gb} GB", {{"gb", "12"}, {"gpu", "NVIDIA GeForce RTX 4070"}})},
                           {"expected", nullptr}}));
  EXPECT_EQ(row(rows, "memory")["detail"], "32 GB RAM. 200 GB free on the shader cache drive.");
  EXPECT_EQ(row(rows, "memory")["measured"], text("{ram} GB RAM · {free} GB free", {{"free", "200"}, {"ram", "32"}}));
  EXPECT_EQ(row(rows, "nvprofile")["expected"], text("{mb} MiB", {{"mb", "2048"}}));
  EXPECT_EQ(row(rows, "pagefile")["status"], "ok");
  EXPECT_TRUE(ensured.empty());  // one adapter: no preference to repair
}

// Changing the vendor removes `driver`, `nvprofile` and `hags`, and turns the card's own row from
// ok to info although the video memory is still 12 GB.
TEST_F(PcChecks, AnAmdCardHasNoNvidiaRows) {
  probe.vendor_id = kVendorAmd;
  probe.gpu = "AMD Radeon RX 7800 XT";
  probe.nv_driver_known = false;
  auto rows = checks();
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"gpu", "preset", "pagefile", "gamefiles", "remappers", "memory"}));
  EXPECT_EQ(rows[0]["status"], "info");
  EXPECT_EQ(rows[0]["measured"]["text"],
            "{gpu} · {gb} GB · AMD support is experimental: the game can start, and your logs help us");
}

TEST_F(PcChecks, DriverVersions) {
  struct Case { std::uint32_t major, minor; const char* status; };
  // The cases sit around 572.16. 573.1 passes although its minor number is below 16, so the major
  // number decides first.
  for (auto c : {Case{572, 15, "warn"}, Case{572, 16, "ok"}, Case{573, 1, "ok"}}) {
    probe.nv_driver_major = c.major;
    probe.nv_driver_minor = c.minor;
    auto r = row(checks(), "driver");
    EXPECT_EQ(r["status"], c.status) << c.major << "." << c.minor;
    EXPECT_EQ(r["fix"] == nullptr, std::string(c.status) == "ok");
  }
  // Uses the values left by the loop's last case: 573 and 1 are shown as `573.01`, the minor
  // number padded to two digits.
  EXPECT_EQ(row(checks(), "driver")["measured"], text("{version}", {{"version", "573.01"}}));
  probe.nv_driver_minor = 15;
  probe.nv_driver_major = 572;
  EXPECT_EQ(row(checks(), "driver")["detail"],
            "Version 572.15. Older than 572.16: update for DLSS 4 / Frame Generation and fewer driver resets.");
}

// The amount of memory picks the recommendation: 6 GB asks for Series S with lowered textures, 10
// GB for Series S alone, and 11 GB for Series X. With 0 GB there is no row.
TEST_F(PcChecks, ThePresetFollowsTheVideoMemory) {
  const std::string long_label =
      "Series S and Texture Detail \u22122 levels (fixes textures staying black or blurry on 6 GB cards)";
  probe.vram_gib = 6;
  // The console already matches here; the texture setting alone causes the warning, as the same
  // call with `2 levels down` shows.
  auto six = row(checks("series-s", "default"), "preset");
  EXPECT_EQ(six["status"], "warn");
  EXPECT_EQ(six["detail"], "Recommended for 6 GB: " + long_label + ".");
  EXPECT_EQ(six["fix"], "Apply recommended");
  EXPECT_EQ(six["expected"], text("{console} · textures {texture}", {{"console", "Series S"}, {"texture", "2 levels down"}}));
  EXPECT_EQ(row(checks("series-s", "2 levels down"), "preset")["status"], "ok");
  probe.vram_gib = 10;
  auto ten = row(checks("series-x"), "preset");
  EXPECT_EQ(ten["detail"], "Recommended for 10 GB: Series S.");
  // The texture is left out of the measured text where the recommendation does not name one.
  EXPECT_EQ(ten["measured"], text("{console}", {{"console", "Series X"}}));
  probe.vram_gib = 11;
  EXPECT_EQ(row(checks("series-x"), "preset")["detail"], "Matches the recommendation for 11 GB: Series X.");
  probe.vram_gib = 0;
  EXPECT_EQ(row(checks(), "preset"), nullptr);
}

TEST_F(PcChecks, ThePagefileAsTheRegistryHoldsIt) {
  struct Case { std::optional<std::string> value; double ram; const char* status; const char* detail; };
  // Sizes of `0 0` count as system managed, just like the `?:` form. The same 4096 to 8192 MB file
  // is bad with 16 GB of RAM and fine with 64 GB, because the size asked for falls as RAM grows.
  const Case cases[] = {
      {std::nullopt, 32, "info", "Could not be read."},
      {R"(\0 \0)", 32, "bad", "Turned off. The game needs one: crashes are likely."},
      {R"(?:\pagefile.sys)", 32, "ok", "System managed: Windows grows it when the game needs more memory."},
      {R"(C:\pagefile.sys 0 0)", 32, "ok", "System managed: Windows grows it when the game needs more memory."},
      {R"(C:\pagefile.sys 4096 8192)", 16, "bad",
       "Custom and small (up to 8 GB). Shader preparation and the game can crash with 0xC0000005 / 0xC0000409 when it runs out."},
      {R"(C:\pagefile.sys 4096 8192)", 64, "ok", "Custom, up to 8 GB."},
  };
  for (const auto& c : cases) {
    // The registry lasts through the loop, so a case without a value has to erase what the case
    // before it stored.
    if (c.value) registry[{std::string(kPagefileKey), "PagingFiles"}] = *c.value;
    else registry.erase({std::string(kPagefileKey), "PagingFiles"});
    probe.ram_gib = c.ram;
    auto r = row(checks(), "pagefile");
    EXPECT_EQ(r["status"], c.status) << c.detail;
    EXPECT_EQ(r["detail"], c.detail);
    // The fix, the need for administrator rights and the restart come together, and only with a
    // bad status; an unreadable value offers none of them.
    bool fixable = std::string(c.status) == "bad";
    EXPECT_EQ(r["fix"] == "Set to System Managed", fixable) << c.detail;
    EXPECT_EQ(r["admin"], fixable);
    EXPECT_EQ(r["reboot"], fixable);
  }
  // The expected sizes fit 52 GB less the RAM, with a floor of 4: 52 - 16 = 36, 52 - 32 = 20 and
  // 52 - 48 = 4, while 128 GB of RAM stays at 4. By the same numbers an 8 GB file falls short of
  // 36 but exceeds the 4 asked for at 64 GB.
  for (auto [ram, gb] : {std::pair{16.0, "36"}, {32.0, "20"}, {48.0, "4"}, {128.0, "4"}}) {
    probe.ram_gib = ram;
    EXPECT_EQ(row(checks(), "pagefile")["expected"], text("System managed or {gb} GB", {{"gb", gb}})) << ram;
  }
}

// Off Windows a setting the registry stand-in does not hold is no finding: the row says it does
// not apply, asks for nothing and offers no fix; a value the stand-in holds is still judged.
TEST_F(PcChecks, WindowsSettingsWithoutAValueDoNotApplyElsewhere) {
  env.windows_settings = false;
  // The constructor stored a pagefile value, which would still be judged if it stayed.
  registry.clear();
  for (const char* id : {"pagefile", "hags"}) {
    auto r = row(checks(), id);
    EXPECT_EQ(r["status"], "na") << id;
    EXPECT_EQ(r["detail"], "Does not apply on this system.") << id;
    EXPECT_EQ(r["fix"], nullptr) << id;
    EXPECT_EQ(r["expected"], nullptr) << id;
  }
  registry[{std::string(kPagefileKey), "PagingFiles"}] = R"(\0)";
  EXPECT_EQ(row(checks(), "pagefile")["status"], "bad");
}

TEST_F(PcChecks, HardwareSchedulingValues) {
  struct Case { std::optional<std::string> value; const char* detail; bool fix; };
  // Only the value 1 is a finding with a fix. Text that is not a number, such as `zz`, is treated
  // like an absent value and not as an error.
  const Case cases[] = {{"0x2", "On.", false},
                        {"0x1", "Turned off: DLSS Frame Generation may not start.", true},
                        {"0x0", "Windows default.", false},
                        {std::nullopt, "Windows default.", false},
                        {"zz", "Windows default.", false}};
  for (const auto& c : cases) {
    if (c.value) registry[{std::string(kGraphicsDriversKey), "HwSchMode"}] = *c.value;
    else registry.erase({std::string(kGraphicsDriversKey), "HwSchMode"});
    auto r = row(checks(), "hags");
    EXPECT_EQ(r["detail"], c.detail);
    EXPECT_EQ(r["admin"], c.fix);
    EXPECT_EQ(r["reboot"], c.fix);
    EXPECT_EQ(r["expected"], text("On or Windows default"));
  }
}

TEST_F(PcChecks, TheHeapAndTheGpuPreferenceNeedTheCore) {
  heap_check = 1;
  auto bad = row(checks(), "nvprofile");
  EXPECT_EQ(bad["status"], "bad");
  EXPECT_EQ(bad["measured"], text("{mb} MiB (driver default)", {{"mb", "512"}}));
  EXPECT_EQ(bad["admin"], true);
  for (std::optional<std::uint32_t> odd : {std::optional<std::uint32_t>(), std::optional<std::uint32_t>(3)}) {
    heap_check = odd;
    EXPECT_EQ(row(checks(), "nvprofile"), nullptr);
  }

  // A second adapter brings in the preference row.
  probe.adapter_count = 2;
  auto pref = row(checks(), "gpupref");
  EXPECT_EQ(pref["status"], "warn");
  // Exactly one entry: the earlier calls ran with one adapter and asked for nothing. This has to
  // be compared before `checks()` runs again.
  EXPECT_EQ(ensured, std::vector<fs::path>{core});
  // The value's name is the full path of the core, so the preference belongs to that one program.
  registry[{std::string(kGpuPreferencesKey), core.string()}] = "GpuPreference=2;";
  EXPECT_EQ(row(checks(), "gpupref")["status"], "ok");

  // Two adapters and a stored preference are still in place; the missing file alone takes the
  // preference row away.
  config.paths.taverinExe = (dir / "core/missing.exe").string();
  auto rows = checks();
  EXPECT_EQ(row(rows, "gpupref"), nullptr);
  EXPECT_EQ(row(rows, "nvprofile"), nullptr);
}

TEST_F(PcChecks, GameFilesAreCheckedForPresenceAndSize) {
  config.paths.gameDir = (dir / "game").string();
  // Nine files, each expected to be one byte long.
  for (int i = 0; i < 9; ++i) manifest.push_back({"f" + std::to_string(i) + ".bin", 1, std::nullopt});
  dir.write("game/f0.bin", "x");
  dir.write("game/f1.bin", "xx");  // another size
  dir.write("game/f8.bin", "x");
  auto r = row(checks(), "gamefiles");
  EXPECT_EQ(r["status"], "warn");
  // `f1.bin` has two bytes and f2 to f7 are missing, which makes seven. Five are named and the
  // rest counted as `(+2)`; f0 and f8 are the two found.
  EXPECT_EQ(r["detail"],
            "Missing or of another size: f1.bin, f2.bin, f3.bin, f4.bin, f5.bin (+2). PLAY still starts; if the game "
            "stops while loading, copy the whole game again from your Xbox.");
  EXPECT_EQ(r["measured"], text("{found} of {all} files", {{"all", "9"}, {"found", "2"}}));

  // A file whose size this build does not know is only looked for, and the row says so.
  manifest.push_back({"nosize.bin", std::nullopt, std::nullopt});
  // Writes every sized file again with one byte, which also corrects `f1.bin`.
  for (int i = 0; i < 9; ++i) dir.write("game/f" + std::to_string(i) + ".bin", "x");
  dir.write("game/nosize.bin", "any");
  r = row(checks(), "gamefiles");
  EXPECT_EQ(r["status"], "ok");
  EXPECT_EQ(r["detail"], "All 10 files are there; 9 sizes checked.");
  EXPECT_EQ(r["expected"], text("{all} files; {sized} sizes checked", {{"all", "10"}, {"sized", "9"}}));

  // The setting comes from the launch options here, as the environment function still reports
  // nothing.
  config.launch.advanced = "TAVERIN_SKIP_FILE_CHECK=1";
  EXPECT_EQ(row(checks(), "gamefiles")["detail"], "Not checked: TAVERIN_SKIP_FILE_CHECK is set.");
  // The skip setting is still on, so this shows that a missing game folder is reported ahead of
  // it.
  config.paths.gameDir.clear();
  EXPECT_EQ(row(checks(), "gamefiles")["detail"], "Choose the game folder in Settings → Game & Paths first.");
}

TEST_F(PcChecks, RemappersAndOverlaysAreNamedOnce) {
  // Two programs of reWASD give one name, and DS4Windows comes before it although it is later in
  // this list. `rtss.exe` belongs to the overlays and `explorer.exe` to neither row.
  running = {"explorer.exe", "rewasdengine.exe", "rewasd.exe", "ds4windows.exe", "rtss.exe"};
  auto rows = checks();
  EXPECT_EQ(row(rows, "remappers")["measured"], text("{names}", {{"names", "DS4Windows, reWASD"}}));
  EXPECT_EQ(row(rows, "overlays")["detail"],
            "RivaTuner Statistics Server running: its overlay can crash Frame Generation or cost frames. Close it if you "
            "have problems.");
  running.clear();
  // Without a finding this row disappears, whereas `remappers` is listed even when nothing runs.
  EXPECT_EQ(row(checks(), "overlays"), nullptr);
}

TEST_F(PcChecks, MemoryAndTheCacheDrive) {
  // 15.9 is rounded for display and shown as 16 GB.
  probe.ram_gib = 15.9;
  free_bytes = 10 * GiB;
  auto low = row(checks(), "memory");
  EXPECT_EQ(low["status"], "warn");
  EXPECT_EQ(low["detail"], "16 GB RAM. Only 10 GB free on the shader cache drive: keep at least 20 GB free.");

  // No cache folder, nor one the core is told through the launch options: the RAM part alone.
  config.paths.cacheDir.clear();
  // Forgets the paths asked about so far, so that the checks below count from zero.
  asked_free.clear();
  auto no_cache = row(checks(), "memory");
  EXPECT_EQ(no_cache["detail"], "16 GB RAM.");
  EXPECT_EQ(no_cache["measured"], text("{ram} GB RAM", {{"ram", "16"}}));
  EXPECT_TRUE(asked_free.empty());

  // A quote in the path is a folder name like any other: asked of the path, no script runs.
  config.launch.advanced = "TAVERIN_CACHE_DIR=D:\\x'+(Remove-Item)+'";
  // With RAM at 0 its part is left out, so the measured text holds the free space alone. Once that
  // is unknown too, nothing is measured.
  probe.ram_gib = 0;
  free_bytes = 300 * GiB;
  auto quoted = row(checks(), "memory");
  ASSERT_EQ(asked_free.size(), 1u);
  EXPECT_EQ(asked_free[0], fs::path("D:\\x'+(Remove-Item)+'"));
  EXPECT_EQ(quoted["measured"], text("{free} GB free", {{"free", "300"}}));
  free_bytes.reset();
  EXPECT_EQ(row(checks(), "memory")["measured"], nullptr);
}

}  // namespace
}  // namespace velmo::pcsetup
