/*
 * Checks how the launcher decides whether the shaders are prepared, by comparing the setup
 * recorded in the statistics with the current one and with what the cache folder holds. Rig lays
 * out a core, a cache and a data folder in a temporary directory, and its state() runs the whole
 * decision. The table tests give each case a fresh Rig, so cases cannot affect one another. Order
 * matters: record_prepared stores the setup as it is at that moment, so a change made earlier
 * becomes part of the record and a later one makes the two differ.
 */
#include "process/shader_state.hpp"

#include <gtest/gtest.h>

#include "process/core_command.hpp"
#include "main/bridge.hpp"
#include "platform/folder_link.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using S = ShaderPrepareState;

// Four fields of 16 bits, highest first; the second is 0 and needs no term. In hex they are 20, 0,
// f and 1c30, which gives the 00200000000f1c30 seen in the names of blob folders.
constexpr std::uint64_t kDriver = (32ull << 48) | (15ull << 16) | 7216;  // 32.0.15.7216
constexpr std::uint64_t kOtherDriver = (32ull << 48) | (15ull << 16) | 7205;

// A core, a cache folder and the statistics of a data folder, on an NVIDIA adapter.
struct Rig {
  Rig() {
    config.paths.taverinExe = dir.write("core/taverin.exe", "core build 1").string();
    // Only named here, not created: a case that needs the cache makes it, so that a missing folder
    // can be tested too.
    config.paths.cacheDir = (dir / "cache").string();
    fs::create_directories(dir / "data");
    hw.gpu = "NVIDIA GeForce RTX 4070";
    hw.driver = "572.16";
    hw.adapter_ids = AdapterIds{0x10de, 0x2786, kDriver};
  }
  // Reads hw when it is called, so a change made later is seen. It holds a pointer to this Rig and
  // must not outlive it.
  HardwareProbe probe() const {
    return [this] { return hw; };
  }
  // Worked out anew on each call from the files and hw as they are then. The cache folder is the
  // effective one, which the launch options can override.
  SetupFingerprint fingerprint() const {
    return current_prepared_for(config.paths.taverinExe, effective_cache_dir(config), probe());
  }
  // The statistics as a completed preparation on the current setup leaves them.
  void record_prepared() {
    Stats s;
    s.ready = 1200;
    s.preparedFor = prepared_for_of(fingerprint());
    dir.write("data/launcher-stats.json", stats_file_text(s));
  }
  // Writes the text exactly as given, because the ending of the last line is part of what is
  // tested.
  void recipes(std::string_view text) { dir.write("cache/pipelines/recipes-done.txt", text); }
  // A blob folder for the adapter and a driver, holding a sub-folder or only a file.
  void blobs(std::uint64_t driver, bool sub_folder = true) {
    fs::path folder = dir / "cache" / "pipelines" /
                      (blob_folder_prefix_with_driver({0x10de, 0x2786, driver}) + "x64");
    if (sub_folder) {
      fs::create_directories(folder / "0");
    } else {
      // write takes a path relative to the temporary folder, hence the conversion from the full
      // one.
      dir.write((folder / "blob.bin").lexically_relative(dir.path()).string(), "b");
    }
  }
  S state() const { return shader_prepare_state(dir / "data", config, probe()); }

  test::TempDir dir;
  std::optional<test::FolderLink> link;  // after dir, so that it goes first
  Config config;
  HardwareInfo hw;
};

TEST(ShaderPrepareState, FingerprintReadsTheCoreAndTheProbe) {
  Rig s;
  auto f = s.fingerprint();
  // Belongs to the text "core build 1" that Rig writes; changing that text changes this value.
  EXPECT_EQ(f.exe_sha256, "c15286b38014b9db88209a5e7d0a08100f3b75039e142020bf7cf1e4aa7080ae");
  EXPECT_EQ(f.adapter_ids, (AdapterIds{0x10de, 0x2786, kDriver}));
  EXPECT_EQ(f.cache_dir, s.dir / "cache");
  // The prefix ends before the last part of the folder's name, which blobs() fills with "x64".
  EXPECT_EQ(blob_folder_prefix_with_driver(*f.adapter_ids), "blobs-10de-2786-00200000000f1c30-");

  // A driver version of 0 counts as unknown and drops the adapter's ids altogether, although
  // vendor and device are still set.
  s.hw.adapter_ids->driver_version = 0;
  s.config.paths.taverinExe = (s.dir / "core" / "missing.exe").string();
  s.config.paths.cacheDir.clear();
  f = s.fingerprint();
  EXPECT_FALSE(f.adapter_ids);
  EXPECT_FALSE(f.exe_sha256);
  EXPECT_FALSE(f.cache_dir);
  // With these parts missing no record can be made, even though hw still names a card and a
  // driver.
  EXPECT_FALSE(prepared_for_of(f));
}

TEST(ShaderPrepareState, CacheEvidence) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> arrange;
    CacheEvidence expected;
  };
  // A cache counts when its recipes end in a line with "done" and a space, and a blob folder of
  // this adapter has a sub-folder. So "done\r\n" fails for want of the space, while "done "
  // without a line end passes. When the adapter is unknown the blobs cannot be matched, and the
  // recipes alone decide.
  const std::vector<Case> cases = {
      {"nothing at all", [](Rig&) {}, CacheEvidence::none},
      {"pipelines without recipes",
       [](Rig& s) {
         fs::create_directories(s.dir / "cache" / "pipelines");
         s.blobs(kDriver);
       },
       CacheEvidence::none},
      {"the bare word done", [](Rig& s) { s.recipes("x\ndone\r\n"); s.blobs(kDriver); },
       CacheEvidence::none},
      {"done and a space, last line without a line feed",
       [](Rig& s) { s.recipes("x\r\ndone "); s.blobs(kDriver); }, CacheEvidence::this_driver},
      {"blobs of another driver only",
       [](Rig& s) { s.recipes("done 1200\n"); s.blobs(kOtherDriver); },
       CacheEvidence::other_driver},
      {"this driver's folder holds only files",
       [](Rig& s) { s.recipes("done 1200\n"); s.blobs(kDriver, false); }, CacheEvidence::none},
      {"another driver and this one",
       [](Rig& s) { s.recipes("done 1200\n"); s.blobs(kOtherDriver); s.blobs(kDriver); },
       CacheEvidence::this_driver},
      {"adapter unknown: done is enough",
       [](Rig& s) { s.recipes("done 1200\n"); s.hw.adapter_ids.reset(); },
       CacheEvidence::this_driver},
      {"no pipelines folder, an old shader folder",
       [](Rig& s) { s.dir.write("cache/shaders/a.bin", "x"); }, CacheEvidence::shaders_only},
      {"an empty shader folder",
       [](Rig& s) { fs::create_directories(s.dir / "cache" / "shaders"); }, CacheEvidence::none},
      {"no cache folder set", [](Rig& s) { s.config.paths.cacheDir.clear(); },
       CacheEvidence::no_cache_folder},
  };
  for (const auto& c : cases) {
    Rig s;
    c.arrange(s);
    // The fingerprint is taken after arrange, so it reflects whatever the case has changed in hw
    // or the configuration.
    EXPECT_EQ(cache_evidence(effective_cache_dir(s.config), s.fingerprint()), c.expected) << c.what;
  }
}

TEST(ShaderPrepareState, OutcomesOnFixtureCaches) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> arrange;
    S expected;
  };
  // A complete cache with a matching record. The later cases that call it then spoil a single
  // thing, so the outcome can be put down to that.
  auto prepared_cache = [](Rig& s) {
    s.recipes("done 1200\n");
    s.blobs(kDriver);
    s.record_prepared();
  };
  // Without a cache folder the record alone decides, and the answer is still prepared. Missing
  // proof gives two different answers: counts without preparedFor leave it unknown, as work was
  // done on some setup, while no statistics at all mean not_prepared.
  const std::vector<Case> cases = {
      {"prepared on this setup", prepared_cache, S::prepared},
      {"no cache folder, same setup",
       [](Rig& s) { s.config.paths.cacheDir.clear(); s.record_prepared(); }, S::prepared},
      {"pipelines folder without recipes",
       [](Rig& s) { fs::create_directories(s.dir / "cache" / "pipelines"); s.record_prepared(); },
       S::not_prepared},
      {"only another driver's blobs",
       [](Rig& s) { s.recipes("done 1\n"); s.blobs(kOtherDriver); s.record_prepared(); },
       S::not_prepared},
      {"only the old shader folder",
       [](Rig& s) { s.dir.write("cache/shaders/a.bin", "x"); s.record_prepared(); }, S::unknown},
      {"no preparedFor, but counts",
       [=](Rig& s) { prepared_cache(s); s.dir.write("data/launcher-stats.json", R"({"ready": 5})"); },
       S::unknown},
      {"no statistics at all",
       [=](Rig& s) { prepared_cache(s); fs::remove(s.dir / "data" / "launcher-stats.json"); },
       S::not_prepared},
      {"the probe knows no GPU",
       [=](Rig& s) { prepared_cache(s); s.hw.gpu.reset(); }, S::unknown},
  };
  for (const auto& c : cases) {
    Rig s;
    c.arrange(s);
    EXPECT_EQ(s.state(), c.expected) << c.what;
  }
}

TEST(ShaderPrepareState, AChangedSetupMakesItStale) {
  struct Case {
    const char* what;
    std::function<void(Rig&)> change;
    S expected;
  };
  // The combination counts, not just the single change: a new core alone gives unknown and a new
  // driver alone gives new_driver, but both together give not_prepared.
  const std::vector<Case> cases = {
      {"a new core build", [](Rig& s) { s.dir.write("core/taverin.exe", "core build 2"); },
       S::unknown},
      {"another graphics card", [](Rig& s) { s.hw.gpu = "NVIDIA GeForce RTX 5080"; },
       S::not_prepared},
      {"a new driver",
       [](Rig& s) { s.hw.driver = "572.05"; s.hw.adapter_ids->driver_version = kOtherDriver; },
       S::new_driver},
      {"a new driver and a new core",
       [](Rig& s) {
         s.hw.driver = "572.05";
         s.dir.write("core/taverin.exe", "core build 2");
       },
       S::not_prepared},
      {"another cache folder",
       [](Rig& s) {
         // Renaming keeps the contents whole, so the path is all that differs from the record.
         fs::rename(s.dir / "cache", s.dir / "cache2");
         s.config.paths.cacheDir = (s.dir / "cache2").string();
       },
       S::not_prepared},
      {"the cache folder chosen in the launch options",
       [](Rig& s) {
         fs::rename(s.dir / "cache", s.dir / "cache2");
         // paths.cacheDir still names the old folder; the variable in the launch options takes
         // precedence over it.
         s.config.launch.advanced = "TAVERIN_CACHE_DIR=" + (s.dir / "cache2").string();
       },
       S::not_prepared},
      {"the same cache folder reached through a link",
       [](Rig& s) {
         // Kept in the Rig so that the link still exists when the state is read after this
         // function returns.
         s.link.emplace(s.dir / "cache", s.dir / "link");
         ASSERT_TRUE(s.link->made());
         s.config.paths.cacheDir = (s.dir / "link").string();
       },
       S::prepared},
  };
  for (const auto& c : cases) {
    Rig s;
    s.recipes("done 1200\n");
    s.blobs(kDriver);
    // Blobs for both drivers are present, so the cache holds evidence whichever driver is current
    // and the result turns on the recorded setup.
    s.blobs(kOtherDriver);
    s.record_prepared();
    // Makes sure that the case starts from prepared. Without this, a broken fixture could pass for
    // the effect of the change.
    ASSERT_EQ(s.state(), S::prepared);
    c.change(s);
    EXPECT_EQ(s.state(), c.expected) << c.what;
  }
}

TEST(ShaderPrepareState, RecordedFolderThatNoLongerExistsComparesAsText) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows takes \"..\" away in the text, so gone\\..\\cache is the cache folder";
#endif
  Rig s;
  s.recipes("done 1200\n");
  s.blobs(kDriver);
  Stats st;
  st.preparedFor = prepared_for_of(s.fingerprint());
  // "gone" does not exist, so the system cannot follow the path through it to the cache. The
  // comparison falls back to the text, which differs from the current folder's.
  st.preparedFor->cacheDir = (s.dir / "gone" / ".." / "cache").string();
  s.dir.write("data/launcher-stats.json", stats_file_text(st));
  EXPECT_EQ(s.state(), S::not_prepared);
  // The same record with the plain path is accepted, which shows that the path alone caused the
  // refusal above.
  st.preparedFor->cacheDir = (s.dir / "cache").string();
  s.dir.write("data/launcher-stats.json", stats_file_text(st));
  EXPECT_EQ(s.state(), S::prepared);
}

TEST(PrepareStatusCommand, AnswersTheStateOrRefusesABadConfig) {
  test::TempDir dir;
  // The folder is empty and so has no statistics, which is why the answer below is not_prepared.
  Launcher state = Launcher::create(dir.path());
  App app;
  const CommandSpec* spec = find_command("prepare_status");
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(spec->mode, Mode::async);

  Json args = Json::parse(R"({"config": {"paths": {"cacheDir": ""}}})");
  auto reply = spec->handler(Invocation{"prepare_status", args, state, app});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->dump(), R"({"state":"not_prepared"})");

  // A configuration that is a number and not an object has to give an error, not a state worked
  // out from defaults.
  Json bad = Json::parse(R"({"config": 5})");
  EXPECT_FALSE(spec->handler(Invocation{"prepare_status", bad, state, app}));
}

}  // namespace
}  // namespace velmo
