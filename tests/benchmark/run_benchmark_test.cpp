#include "benchmark/run_benchmark.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "benchmark/benchmark_commands.hpp"
#include "benchmark/tool_install.hpp"
#include "main/startup.hpp"
#include "process/scoped_env.hpp"
#include "process/stats.hpp"
#include "support/fake_programs.hpp"
#include "support/process_ended.hpp"
#include "support/temp_dir.hpp"

namespace velmo::benchmark {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const std::vector<TrackRow> kTracks = {{"nevrel-reference", "tracks"}, {"nevrel-zone-dunes", "not set"}};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds patience) {
  auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A launcher data folder with prepared shaders, a core (the fake core as taverin.exe), the core's
// data folder with its settings, and a complete tool folder holding the fake tool as nevrel.exe.
struct Rig {
  Rig() {
    core_exe = test::install_fake("fake_core", dir / "core", "taverin.exe");
    config.paths.taverinExe = core_exe.string();
    config.paths.gameDir = (dir / "game").string();
    dir.write("game/game_scarlett_master.exe", "game");
    config.paths.dataDir = (dir / "coredata").string();
    dir.write("coredata/7952987A/settings.ini", "upscaler = fsr\n");
    hw.gpu = "NVIDIA GeForce RTX 4070";
    hw.driver = "572.16";
    hw.adapter_ids = AdapterIds{0x10de, 0x2786, (32ull << 48) | (15ull << 16) | 7216};
    seams.tracks = kTracks;
    seams.probe = [this] { return hw; };
    // A shader cache prepared for this core, adapter and driver.
    config.paths.cacheDir = (dir / "cache").string();
    dir.write("cache/pipelines/recipes-done.txt", "done 1200\n");
    fs::create_directories(dir / "cache" / "pipelines" /
                           (blob_folder_prefix_with_driver(*hw.adapter_ids) + "x64") / "0");
    Stats s;
    s.ready = 1200;
    s.preparedFor = prepared_for_of(current_prepared_for(core_exe, dir / "cache", seams.probe));
    dir.write("launcher/launcher-stats.json", stats_file_text(s));

    tool = benchmark_tool_folder(data());
    test::install_fake("fake_nevrel", tool, "nevrel.exe");
    dir.write((tool / "tools/nevrel.dll").lexically_relative(dir.path()).string(), "dll");
    dir.write((tool / "manifest.json").lexically_relative(dir.path()).string(), "{}");
    dir.write((tool / "tracks/nevrel-reference.toml").lexically_relative(dir.path()).string(), "track");
    state = Launcher::create(data());
  }

  fs::path data() const { return dir / "launcher"; }
  fs::path benchmarks() const { return data() / "benchmarks"; }
  void behave(json runs) const { std::ofstream(tool / "fake-nevrel.json") << json{{"runs", runs}}.dump(); }
  void core_script(json script) const { std::ofstream(dir / "core" / "fake-core.json") << script.dump(); }

  static Request request(std::uint64_t repeats = 1, bool warmup = false, std::vector<Variant> variants = {}) {
    return Request{"nevrel-reference", repeats, warmup, false, "a note", std::move(variants)};
  }
  Status start(const Request& r) { return start_benchmark_job(state, config, r, seams); }

  // Each run folder's record with its folder, by plan and repeat.
  struct Run {
    fs::path folder;
    json meta;
  };
  std::vector<Run> runs() const {
    std::vector<Run> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(benchmarks(), ec)) {
      if (!e.path().filename().string().starts_with("run-")) continue;
      out.push_back({e.path(), json::parse(test::read_text(e.path() / "velmo.json"))});
    }
    std::ranges::sort(out, [](const Run& a, const Run& b) {
      return std::pair(a.meta["variant"].get<int>(), a.meta["repeat"].get<int>()) <
             std::pair(b.meta["variant"].get<int>(), b.meta["repeat"].get<int>());
    });
    return out;
  }
  // What the fake tool recorded of each start.
  std::vector<json> calls() const {
    std::vector<json> out;
    std::ifstream in(tool / "fake-nevrel-calls.jsonl");
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }
  // Anything in `benchmarks` that is not a run folder: the series folder must be gone.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(benchmarks(), ec)) {
      if (!e.path().filename().string().starts_with("run-")) out.push_back(e.path().filename().string());
    }
    return out;
  }

  test::TempDir dir;
  fs::path core_exe, tool;
  Config config;
  HardwareInfo hw;
  BenchmarkSeams seams;
  Launcher state;
};

Variant variant(std::string profile = "current") { return {"current", profile, "current", "current", "current"}; }

TEST(RunBenchmark, AMinimalRequestMakesOneRecordedRun) {
  Rig rig;
  rig.behave({{{"report", "complete"}, {"adapter", "NVIDIA GeForce RTX 4070 (vendor 0x10de)"},
               {"stdout", "tool says\n"}, {"stderr", "tool warns\n"}}});
  auto ran = rig.start(Rig::request());
  ASSERT_TRUE(ran) << ran.error().text();
  auto runs = rig.runs();
  ASSERT_EQ(runs.size(), 1u);
  const json& m = runs[0].meta;
  EXPECT_EQ(m["variant"], 0);
  EXPECT_EQ(m["repeat"], 1);
  EXPECT_EQ(m["warmup"], false);
  EXPECT_EQ(m["warmed"], false);
  EXPECT_EQ(m["status"], "complete");
  EXPECT_TRUE(m["message"].is_null());
  EXPECT_TRUE(m["duration"].is_number_unsigned());
  EXPECT_EQ(m["track"], "nevrel-reference");
  EXPECT_EQ(m["note"], "a note");
  EXPECT_EQ(m["velmo"], "2.1.4");
  EXPECT_EQ(m["nevrel"], "0.7.2");
  EXPECT_EQ(m["adapter"], "NVIDIA GeForce RTX 4070 (vendor 0x10de)");
  EXPECT_TRUE(m["batch"].get<std::string>().starts_with(".tmp"));
  EXPECT_EQ(m["settings"]["frame_generation"], "off");
  EXPECT_EQ(m["settings"]["upscaler"], "fsr");  // from the player's settings file
  EXPECT_EQ(test::read_text(runs[0].folder / "runner.log"), "tool says\n");
  EXPECT_EQ(test::read_text(runs[0].folder / "runner-errors.log"), "tool warns\n");
  EXPECT_TRUE(rig.leftovers().empty());
  EXPECT_EQ(rig.state.benchmark->running.load(), 0);
}

TEST(RunBenchmark, FiveRepeatsWithAWarmUpAndThreeVariantsMakeTwentyFourRuns) {
  Rig rig;
  rig.behave({{{"report", "complete"}}});
  ASSERT_TRUE(rig.start(Rig::request(5, true, {variant("series-x"), variant("ps5-pro"), variant()})));
  auto runs = rig.runs();
  ASSERT_EQ(runs.size(), 24u);
  for (size_t i = 0; i < runs.size(); ++i) {
    const json& m = runs[i].meta;
    EXPECT_EQ(m["variant"], i / 6);
    EXPECT_EQ(m["repeat"], i % 6);
    EXPECT_EQ(m["warmup"], i % 6 == 0);
    EXPECT_EQ(m["warmed"], i % 6 != 0);
    EXPECT_EQ(m["batch"], runs[0].meta["batch"]);
  }
  EXPECT_EQ(runs[6].meta["settings"]["profile"], "series-x");
  EXPECT_EQ(runs[12].meta["settings"]["profile"], "ps5-pro");
  EXPECT_TRUE(rig.leftovers().empty());
}

TEST(RunBenchmark, TheToolGetsItsExactArgumentsFolderAndEnvironment) {
  struct Case {
    std::optional<std::uint64_t> stream, card;
    std::vector<std::string> tail;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt, {"--arg=--console", "--arg=series-x"}},
      {3000, std::nullopt, {"--arg=--console", "--arg=series-x", "--arg=--stream-budget", "--arg=3000"}},
      {3000, 512,
       {"--arg=--console", "--arg=series-x", "--arg=--stream-budget", "--arg=3000", "--arg=--card-budget",
        "--arg=512"}},
  };
  test::ScopedEnv stray("TAVERIN_STRAY", "inherited");
  test::ScopedEnv dll("TAVERIN_BENCHMARK_DLL", "inject.dll");
  test::ScopedEnv fallback("BENCHMARK_BOOT_FALLBACK", "1");
  test::ScopedEnv scout("NEVREL_SCOUT", "1");
  for (const auto& c : cases) {
    Rig rig;
    rig.config.launch.console = "series-x";
    rig.config.launch.streamBudget = c.stream;
    rig.config.launch.cardBudget = c.card;
    rig.behave({{{"report", "complete"}}});
    ASSERT_TRUE(rig.start(Rig::request()));
    auto calls = rig.calls();
    auto runs = rig.runs();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(runs.size(), 1u);
    const fs::path series = rig.benchmarks() / runs[0].meta["batch"].get<std::string>();
    std::vector<std::string> expected = {
        "--track", (rig.tool / "tracks" / "nevrel-reference.toml").string(),
        "--executable", rig.core_exe.string(),
        "--game", (rig.dir / "game" / "game_scarlett_master.exe").string(),
        "--title-settings", (series / "0" / "7952987A").string(),
        "--runs", runs[0].folder.string(),
        "--cache", (rig.dir / "cache").string(),
        "--no-inject", "--load-dlls-env", "TAVERIN_BENCHMARK_DLL", "--env-prefix", "TAVERIN_",
        "--startup-timeout", "900"};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(calls[0]["args"].get<std::vector<std::string>>(), expected);
    EXPECT_EQ(fs::path(calls[0]["cwd"].get<std::string>()), rig.tool);

    const json& env = calls[0]["env"];
    EXPECT_EQ(env.value("TAVERIN_LUA", ""), "0");
    EXPECT_EQ(env.value("TAVERIN_NO_MODS", ""), "1");
    EXPECT_EQ(env.value("TAVERIN_FRAME_GENERATION", ""), "off");
    EXPECT_EQ(env.value("TAVERIN_LOG", ""), "info");
    EXPECT_EQ(env.value("NO_COLOR", ""), "1");
    EXPECT_EQ(env.value("VELMO_LAUNCHER", ""), "1");
    for (const char* gone : {"TAVERIN_STRAY", "TAVERIN_BENCHMARK_DLL", "BENCHMARK_BOOT_FALLBACK", "NEVREL_SCOUT"}) {
      EXPECT_FALSE(env.contains(gone)) << gone;
    }
  }
}

TEST(RunBenchmark, EachRunsStatusFollowsItsReportAndTheSeriesGoesOn) {
  Rig rig;
  const std::string no_report = "Nevrel produced no report. See the run's runner-errors.log.";
  rig.behave({{{"report", "complete"}, {"reason", "all passes"}},
              {{"report", "cancelled"}},
              {{"report", "contaminated"}, {"reason", "a window covered the game"}},
              {{"report", "aborted"}, {"reason", "the game froze"}},
              {{"report", "malformed"}},
              {{"report", "none"}}});
  ASSERT_TRUE(rig.start(Rig::request(3, false, {variant()})));
  auto runs = rig.runs();
  ASSERT_EQ(runs.size(), 6u);
  const std::vector<std::pair<std::string, json>> expected = {
      {"complete", "all passes"}, {"cancelled", nullptr}, {"contaminated", "a window covered the game"},
      {"failed", "the game froze"}, {"failed", no_report}, {"failed", no_report}};
  for (size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(runs[i].meta["status"], expected[i].first) << i;
    EXPECT_EQ(runs[i].meta["message"], expected[i].second) << i;
  }
  EXPECT_TRUE(runs[5].meta["adapter"].is_null());
}

TEST(RunBenchmark, AFailedWarmUpLeavesThePlanNotWarmed) {
  Rig rig;
  rig.behave({{{"report", "contaminated"}}, {{"report", "complete"}}, {{"report", "complete"}}});
  ASSERT_TRUE(rig.start(Rig::request(1, true, {variant()})));
  auto runs = rig.runs();
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0].meta["warmed"], false);  // a warm-up run never starts warmed
  EXPECT_EQ(runs[1].meta["warmed"], false);
  EXPECT_EQ(runs[2].meta["warmed"], false);
  EXPECT_EQ(runs[3].meta["warmed"], true);
}

TEST(RunBenchmark, AStopEndsTheToolTheCoreAndTheGameAndStartsNothingMore) {
  Rig rig;
  rig.behave({{{"core", true}, {"report", "none"}}});
  rig.core_script({{"calls",
                    {{{"when", {"run"}},
                      {"steps",
                       {{{"pidFile", "core.pid"}},
                        {{"grandchild", 120'000}, {"pidFile", "game.pid"}},
                        {{"hang", true}}}}}}}});
  auto done = std::async(std::launch::async, [&] { return rig.start(Rig::request(3, false, {variant()})); });
  auto game = test::read_pid_file(rig.dir / "core" / "game.pid");
  auto core = test::read_pid_file(rig.dir / "core" / "core.pid");
  ASSERT_TRUE(game && core);
  EXPECT_EQ(rig.state.benchmark->running.load(), 1);
  auto runs = rig.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].meta["status"], "running");
  EXPECT_TRUE(runs[0].meta["duration"].is_null());
  auto tool = test::read_pid_file(runs[0].folder / "nevrel.pid");
  ASSERT_TRUE(tool);

  rig.state.benchmark->stop.store(1);
  ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(done.get());  // the command answers null
  for (auto [what, pid] : {std::pair("tool", *tool), std::pair("core", *core), std::pair("game", *game)}) {
    EXPECT_TRUE(wait_until([pid] { return test::process_ended(pid); }, kToolPoll)) << what << " " << pid;
  }
  runs = rig.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].meta["status"], "cancelled");
  EXPECT_TRUE(runs[0].meta["message"].is_null());
  EXPECT_TRUE(runs[0].meta["duration"].is_number_unsigned());
  EXPECT_EQ(rig.calls().size(), 1u);
  EXPECT_TRUE(rig.leftovers().empty());
  EXPECT_EQ(rig.state.benchmark->running.load(), 0);
}

TEST(RunBenchmark, ClosingTheWindowEndsTheToolBeforeItReturns) {
  Rig rig;
  rig.behave({{{"report", "none"}, {"hang", true}}});
  auto done = std::async(std::launch::async, [&] { return rig.start(Rig::request(3)); });
  std::optional<fs::path> pid_file;
  wait_until([&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(rig.benchmarks(), ec)) {
      if (fs::exists(e.path() / "nevrel.pid")) pid_file = e.path() / "nevrel.pid";
    }
    return pid_file.has_value();
  }, std::chrono::seconds(20));
  std::optional<std::uint32_t> tool;
  if (pid_file) tool = test::read_pid_file(*pid_file);
  handle_window_close(rig.state);  // the run ends, whatever the checks below find
  ASSERT_TRUE(tool);
  EXPECT_TRUE(test::process_ended(*tool)) << "the tool outlived the close";
  ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_TRUE(done.get());
  EXPECT_EQ(rig.calls().size(), 1u) << "nothing more started after the close";
}

TEST(RunBenchmark, WhatAToolLeftRunningWhenItExitedIsEnded) {
  Rig rig;
  rig.behave({{{"orphan", true}, {"report", "complete"}}});
  ASSERT_TRUE(rig.start(Rig::request()));
  auto runs = rig.runs();
  ASSERT_EQ(runs.size(), 1u);
  auto orphan = test::read_pid_file(runs[0].folder / "orphan.pid");
  ASSERT_TRUE(orphan);
  EXPECT_TRUE(wait_until([&] { return test::process_ended(*orphan); }, kToolPoll)) << *orphan;
  EXPECT_EQ(runs[0].meta["status"], "complete");
}

TEST(RunBenchmark, AToolThatCannotStartFailsItsRunAndEndsTheRequest) {
  Rig rig;
  fs::remove(rig.tool / "nevrel.exe");
  rig.dir.write((rig.tool / "nevrel.exe").lexically_relative(rig.dir.path()).string(), "not a program");
  auto ran = rig.start(Rig::request(3));
  ASSERT_FALSE(ran);
  EXPECT_TRUE(ran.error().text().starts_with("Starting Nevrel: ")) << ran.error().text();
  auto runs = rig.runs();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].meta["status"], "failed");
  EXPECT_EQ(runs[0].meta["message"], ran.error().text());
  EXPECT_TRUE(rig.leftovers().empty());
}

TEST(RunBenchmark, EachGuardRefusesWithItsTextBeforeAnythingIsWritten) {
  std::string long_note;
  for (int i = 0; i < 501; ++i) long_note += "\u00e9";
  struct Case {
    std::string what;
    std::function<void(Rig&, Request&)> arrange;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"the game runs",
       [](Rig& r, Request&) { (void)r.state.process->with([](ProcessSlot& s) { s.kind = 0; }); },
       "Wait for the game or file check to finish before starting Nevrel."},
      {"a game-files check runs", [](Rig& r, Request&) { r.state.game_files_running->store(true); },
       "Wait for the game or file check to finish before starting Nevrel."},
      {"shaders not prepared", [](Rig& r, Request&) { fs::remove(r.data() / "launcher-stats.json"); },
       "Prepare the shaders before starting Nevrel."},
      {"unknown track", [](Rig&, Request& q) { q.track = "nevrel-nowhere"; }, "Unknown Nevrel track"},
      {"a track not set", [](Rig&, Request& q) { q.track = "not set"; }, "Unknown Nevrel track"},
      {"two repeats", [](Rig&, Request& q) { q.repeats = 2; }, "Invalid benchmark series"},
      {"four repeats", [](Rig&, Request& q) { q.repeats = 4; }, "Invalid benchmark series"},
      {"no repeats", [](Rig&, Request& q) { q.repeats = 0; }, "Invalid benchmark series"},
      {"four variants", [](Rig&, Request& q) { q.variants.assign(4, variant()); }, "Invalid benchmark series"},
      {"a note of 501 characters", [&](Rig&, Request& q) { q.note = long_note; }, "The benchmark note is too long"},
      {"an unknown profile in the third variant",
       [](Rig&, Request& q) { q.variants = {variant(), variant(), variant("ps6")}; }, "Unknown benchmark profile"},
      {"a track whose folder is not set", [](Rig&, Request& q) { q.track = "nevrel-zone-dunes"; },
       "This build does not know which folder of Nevrel holds the track nevrel-zone-dunes"},
  };
  for (const auto& c : cases) {
    Rig rig;
    rig.behave({{{"report", "complete"}}});
    rig.state.benchmark->stop.store(1);
    Request request = Rig::request();
    c.arrange(rig, request);
    auto ran = rig.start(request);
    ASSERT_FALSE(ran) << c.what;
    EXPECT_EQ(ran.error().text(), c.text) << c.what;
    EXPECT_FALSE(fs::exists(rig.benchmarks())) << c.what;
    EXPECT_TRUE(rig.calls().empty()) << c.what;
    EXPECT_EQ(rig.state.benchmark->running.load(), 0) << c.what;
  }

  Rig rig;
  // Past the guards (an empty core would fail the shaders' check first).
  rig.config.paths.taverinExe.clear();
  auto no_core = run_benchmark(rig.data(), rig.config, Rig::request(), *rig.state.benchmark, rig.seams);
  ASSERT_FALSE(no_core);
  EXPECT_EQ(no_core.error().text(), "cannot make an empty path absolute");
  EXPECT_FALSE(fs::exists(rig.benchmarks()));

  auto held = rig.state.operation_lock->try_take(Operation::update);
  auto refused = rig.start(Rig::request());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), busy_text(Operation::update));
}

TEST(RunBenchmark, AMissingTrackFileIsNamedAndANoteOfFiveHundredCharactersPasses) {
  Rig rig;
  rig.behave({{{"report", "complete"}}});
  Request request = Rig::request();
  request.note.clear();
  for (int i = 0; i < 500; ++i) request.note += "\u00e9";  // 1000 bytes
  ASSERT_TRUE(rig.start(request));

  fs::remove(rig.tool / "tracks" / "nevrel-reference.toml");
  auto ran = rig.start(Rig::request());
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().text(),
            "Nevrel track is missing: " + (rig.tool / "tracks" / "nevrel-reference.toml").string());
}

TEST(StartBenchmark, TheCommandReadsItsRequestAndRunsIt) {
  Rig rig;
  rig.behave({{{"report", "complete"}}});
  // With the real probe and tracks: this machine's shaders were never prepared.
  auto ran = start_benchmark(rig.state, rig.config,
                             BenchmarkRequest{json::parse(R"({"track": "nevrel-reference", "repeats": 1,
                               "warmup": false, "uncapped": false, "note": "", "variants": []})")});
  ASSERT_FALSE(ran);
  EXPECT_EQ(ran.error().text(), "Prepare the shaders before starting Nevrel.");
  EXPECT_EQ(rig.state.benchmark->running.load(), 0);
}

TEST(ReadAdapterLine, TakesTheFirstGpuLineThatNamesAVendor) {
  test::TempDir dir;
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"gpu            RTX 4070 (vendor 0x10de)\n", "RTX 4070 (vendor 0x10de)"},
      {"gpu            first\r\ngpu            RTX (vendor 1)\r\n", "RTX (vendor 1)"},
      {"gpu           RTX (vendor 1)\n", std::nullopt},  // eleven spaces
      {"gpu            \xff\ngpu            RTX (vendor 1)\n", std::nullopt},
      {"cpu            x (vendor 1)\n", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    auto file = dir.write("victory.log", text);
    EXPECT_EQ(read_adapter_line(file), expected) << text;
  }
  EXPECT_EQ(read_adapter_line(dir / "missing.log"), std::nullopt);
}

}  // namespace
}  // namespace velmo::benchmark
