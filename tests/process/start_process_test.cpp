/*
 * Runs whole operations through a SessionRig, where a scripted core takes the place of the real
 * one and a recording sink keeps what the window would be sent. A test sets up the script, the
 * config or the hooks, calls start, waits for a message or for the final status, and then compares
 * events, log lines, the core's recorded calls and the saved statistics. The session goes on after
 * start returns, so the order of steps is fixed by these waits. The process slot in the launcher
 * state is shared by successive starts, and the tests check that it is idle again after an end, a
 * refusal or a failure.
 */
#include "process/start_process.hpp"

#include <cerrno>
#include <filesystem>

#include <signal.h>

#include <gtest/gtest.h>

#include "main/bridge.hpp"
#include "process/session_rig.hpp"
#include "support/process_ended.hpp"
#include "process/stats.hpp"
#include "settings/game_files.hpp"
#include "settings/settings_ini.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using test::process_ended;
using test::script_steps;

// The events as the window saw them, a log batch split into its lines.
std::vector<std::string> transcript(const test::RecordingSink& sink) {
  // Order of arrival is kept across event kinds, so a test can tell which log line came before
  // which status. A status with active false gets " (final)" added; an event of another name, such
  // as launcher-stats, is reduced to its name.
  std::vector<std::string> out;
  for (const auto& [name, payload] : sink.events()) {
    if (name == "process-status") {
      out.push_back("status " + payload["message"].get<std::string>() +
                    (payload["active"].get<bool>() ? "" : " (final)"));
    } else if (name == "process-log") {
      for (const auto& l : payload) {
        out.push_back("log [" + l["source"].get<std::string>() + "] " + l["text"].get<std::string>());
      }
    } else {
      out.push_back(name);
    }
  }
  return out;
}

TEST(StartProcess, APlayRunFromStartToItsFinalStatus) {
  test::SessionRig rig;
  // Play time reads only the clock the test moves, and the core waits until it has moved.
  const auto base = std::chrono::steady_clock::now();
  // base is captured by value and the offset is read at each call, so a later change of rig.offset
  // moves the clock while its starting point stays put.
  rig.hooks.clock.now = [&rig, base] { return base + rig.offset.load(); };
  rig.core.script({{"calls",
                    {script_steps({{{"waitFile", "go"}},
                                   {{"out", "hello from the core"}},
                                   {{"out", "[x] brackets stay"}},
                                   {{"out", ""}},
                                   {{"out", "@progress shaders 120 100 7"}}})}}});
  ASSERT_TRUE(rig.start(Kind::play));
  ASSERT_TRUE(rig.wait_message("Game running"));
  // The jump has to fall between "Game running" and the release of the core. Moved earlier, it
  // could lie before the start reading and give 0 played seconds; moved after go is written, the
  // core could finish first.
  rig.offset = std::chrono::seconds(75);
  rig.core.dir().write("core/go", "");
  ASSERT_TRUE(rig.wait_final());

  const std::string exe = rig.config.paths.taverinExe;
  const std::string note = game_files_note(rig.config.paths.gameDir, rig.config.launch.advanced);
  // An empty output line stays a log entry, a line that begins with brackets keeps its text, and
  // the @progress line turns into the status "@shaders 7" instead of a log entry.
  EXPECT_EQ(transcript(*rig.sink),
            (std::vector<std::string>{
                "status Starting Play", "launcher-stats", "log [launcher] Play \u2022 " + exe,
                "log [launcher] " + note, "status Game running", "log [stdout] hello from the core",
                "log [stdout] [x] brackets stay", "log [stdout] ", "status @shaders 7",
                "log [launcher] Play finished", "launcher-stats", "status Play finished (final)"}));
  // The dumped text is compared, so the order of the keys is checked along with their values.
  EXPECT_EQ(rig.sink->payloads("process-status").front().dump(),
            R"({"kind":"play","active":true,"message":"Starting Play","done":null,"total":null,)"
            R"("failed":false,"diagnostic":false,"reason":null,"playedSecs":null,"mods":[]})");
  // The core reported 120 of 100, and the final status carries 100 of 100: done is held to the
  // total. playedSecs is the 75 seconds the clock was moved.
  EXPECT_EQ(rig.final_status().dump(),
            R"({"kind":"play","active":false,"message":"Play finished","done":100,"total":100,)"
            R"("failed":false,"diagnostic":false,"reason":null,"playedSecs":75,"mods":[]})");

  std::string expected_log;
  for (const auto& line : rig.logged()) expected_log += line + "\n";
  EXPECT_EQ(rig.launcher_log(), expected_log);
  // Read right after the final status with no wait of its own, so a slot given back later than
  // that status could make this fail.
  EXPECT_FALSE(operation_running(*rig.state.process));

  Stats stats = load_stats(rig.launcher_folder);
  // Both stamps are equal although the play clock moved by 75 seconds, because they come from the
  // wall clock, which the rig holds at kNow.
  EXPECT_EQ(stats.lastStartAt, test::kNow);
  EXPECT_EQ(stats.lastStopAt, test::kNow);

  auto runs = rig.calls_of("run");
  ASSERT_EQ(runs.size(), 1u);
  // With no budgets and no game arguments set, the closing "--" is still passed.
  EXPECT_EQ(runs[0]["args"], json({"run", (rig.game / "game_scarlett_master.exe").string(),
                                   "--execute", "--console", "series-s", "--"}));
}

TEST(StartProcess, PlayArgumentsDiagnosticSwitchAndSettingsChanges) {
  test::SessionRig rig;
  rig.config.launch.streamBudget = 512;
  rig.config.launch.cardBudget = 2048;
  rig.config.launch.skipIntro = true;
  ASSERT_TRUE(rig.start(Kind::play, true, {{"dlss_rr", "on"}}));
  ASSERT_TRUE(rig.wait_final());

  auto run = rig.calls_of("run").at(0);
  // The budgets are options of the core and stand before "--"; skipIntro becomes an argument of
  // the game and stands after it.
  EXPECT_EQ(run["args"], json({"run", (rig.game / "game_scarlett_master.exe").string(),
                               "--execute", "--console", "series-s", "--stream-budget", "512",
                               "--card-budget", "2048", "--", "-skipToIIS"}));
  EXPECT_EQ(run["env"]["TAVERIN_D3D12_DRED"], "1");
  // The change given to start is written to the game settings in the data folder, so unlike the
  // diagnostic switch it outlasts this run.
  EXPECT_EQ(load_game_settings(rig.data).value().at("dlss_rr"), "on");
  for (const auto& s : rig.sink->payloads("process-status")) EXPECT_TRUE(s["diagnostic"].get<bool>());
  // Kept in one local so that begin and end below belong to the same container.
  auto lines = rig.logged();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "[launcher] Diagnostic mode: device-removed data on (TAVERIN_D3D12_DRED=1) "
                      "for this start only; the logs folder opens when the game ends."),
            lines.end());
  // The folder has a wait of its own, as the final status is not taken as proof that it has been
  // shown.
  ASSERT_TRUE(rig.wait_shown());
  EXPECT_EQ(rig.shown_folders(), std::vector<fs::path>{rig.launcher_folder / "logs"});
}

TEST(StartProcess, OnlyPlayTakesTheDiagnosticSwitchAndTheChanges) {
  test::SessionRig rig;
  // The switch and the changes are ignored for this kind, not refused: the start succeeds, and the
  // checks below look for traces of either.
  ASSERT_TRUE(rig.start(Kind::shaders, true, {{"dlss_rr", "on"}}));
  ASSERT_TRUE(rig.wait_final());
  auto run = rig.calls_of("first-start").at(0);
  EXPECT_FALSE(run["env"].contains("TAVERIN_D3D12_DRED"));
  for (const auto& s : rig.sink->payloads("process-status")) EXPECT_FALSE(s["diagnostic"].get<bool>());
  // A missing settings file shows that the changes were dropped before anything was written.
  EXPECT_FALSE(fs::exists(settings_ini_path(rig.data)));
  EXPECT_TRUE(rig.shown_folders().empty());
  EXPECT_EQ(load_stats(rig.launcher_folder).lastStartAt, std::nullopt);
}

using Held = std::optional<OperationLock::Guard>;

// One reason for a start to be refused: how to bring it about, the changes to pass, and the exact
// text expected.
struct Refusal {
  // Used as the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Returns the lock guard when the case needs the lock held, or an empty Held when changing the
  // rig is enough.
  std::function<Held(test::SessionRig&)> arrange;
  SettingChanges changes;
  std::string text;
};
// GoogleTest finds this by argument-dependent lookup, so it stays in the namespace of Refusal;
// without it a failing case would be shown as raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class StartRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(StartRefusal, AnswersItsTextAndLeavesTheSlotIdle) {
  test::SessionRig rig;
  // Must live past the start: dropping the guard sooner would free the lock and the case would no
  // longer be refused.
  Held held = GetParam().arrange(rig);
  auto started = rig.start(Kind::play, false, GetParam().changes);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().text(), GetParam().text);
  EXPECT_FALSE(operation_running(*rig.state.process));
  // An early refusal is told through the return value alone, with no status, no log line and no
  // call of the core.
  EXPECT_TRUE(rig.sink->events().empty());
  EXPECT_TRUE(rig.core.calls().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Checks, StartRefusal,
    ::testing::Values(
        // Whatever task holds the operation lock, the start does not wait for it.
        Refusal{"OperationLockHeld",
                [](test::SessionRig& rig) { return Held(*rig.state.operation_lock->try_take(Operation::benchmark)); },
                {},
                "A benchmark is running: wait until it ends or stop it, then try again."},
        Refusal{"GameFilesBeingChecked",
                [](test::SessionRig& rig) {
                  // This check has a flag of its own beside the operation lock, so a free lock is
                  // not enough for a start.
                  rig.state.game_files_running->store(true);
                  return Held();
                },
                {},
                "The game files are being checked: wait until the check ends, or cancel it in PC "
                "Setup."},
        Refusal{"CoreNotSet",
                [](test::SessionRig& rig) {
                  rig.config.paths.taverinExe.clear();
                  return Held();
                },
                {},
                "taverin.exe (Velmo core) is not set. Choose it in Settings \u2192 Game & Paths."},
        Refusal{"DataFolderNotSet",
                [](test::SessionRig& rig) {
                  rig.config.paths.dataDir.clear();
                  return Held();
                },
                {},
                "The data folder (saves and settings) is not set. Choose it in Settings \u2192 "
                "Game & Paths."},
        Refusal{"UnknownSetting", [](test::SessionRig&) { return Held(); },
                {{"no_such_setting", "on"}},
                "Unknown setting no_such_setting"},
        Refusal{"LogsFolderCannotBeMade",
                [](test::SessionRig& rig) {
                  // A plain file stands where the data folder should be, so no logs folder can be
                  // made below it.
                  rig.core.dir().write("launcher-file", "x");
                  rig.state.data_folder = rig.core.dir() / "launcher-file";
                  return Held();
                },
                {},
                Error::from(std::make_error_code(std::errc::not_a_directory)).text()}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StartProcess, ASecondStartIsRefusedAndTheRunningOneGoesOn) {
  test::SessionRig rig;
  // A core that hangs keeps the slot taken until the stop below, so the second start is sure to
  // meet a running operation.
  rig.core.script({{"calls", {script_steps({{{"hang", true}}})}}});
  ASSERT_TRUE(rig.start(Kind::play));
  ASSERT_TRUE(rig.wait_message("Game running"));
  auto second = rig.start(Kind::shaders);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().text(), "An operation is already running");
  EXPECT_TRUE(operation_running(*rig.state.process));
  // The latest status still belongs to the active first run: the refusal sent no final status of
  // its own.
  EXPECT_TRUE(rig.final_status()["active"].get<bool>());

  ASSERT_TRUE(stop_operation(*rig.state.process));
  ASSERT_TRUE(rig.wait_final());
  EXPECT_EQ(rig.final_status()["kind"], "play");
}

TEST(StartProcess, StopDuringARunEndsTheCoreAndSavesTheStatistics) {
  test::SessionRig rig;
  EXPECT_TRUE(stop_operation(*rig.state.process));  // nothing runs: nothing happens
  EXPECT_TRUE(rig.sink->events().empty());

  // The core leaves a process of its own that would hold on far longer than the test.
  rig.core.script({{"calls", {script_steps({{{"pidFile", "core.pid"}},
                                            {{"grandchild", 120'000}, {"pidFile", "left.pid"}},
                                            {{"out", "loading"}},
                                            {{"hang", true}}})}}});
  ASSERT_TRUE(rig.start(Kind::play));
  // The core logs this line after the steps that write both pid files, so left.pid can be read
  // from here on.
  ASSERT_TRUE(rig.wait_logged("[stdout] loading"));
  const pid_t left = std::stoi(test::read_text(rig.core.folder() / "left.pid"));
  // Without this check, a process that had ended by itself would pass for one ended by the stop.
  ASSERT_FALSE(process_ended(left));
  ASSERT_TRUE(stop_operation(*rig.state.process));
  EXPECT_TRUE(stop_operation(*rig.state.process));  // a second stop while the first is handled
  ASSERT_TRUE(rig.wait_final());

  // By the final status the core has ended and been reaped; what it started ends with it.
  const pid_t core = std::stoi(test::read_text(rig.core.folder() / "core.pid"));
  // Signal 0 sends nothing and just looks the process up. One that has ended but is not yet reaped
  // would still be found, so ESRCH proves the reaping too; errno is cleared so that the value
  // comes from this call.
  errno = 0;
  EXPECT_EQ(kill(core, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // This process is not a child of the test and may end a little after the final status, so it is
  // polled.
  EXPECT_TRUE(test::SessionRig::wait_until([&] { return process_ended(left); },
                                          std::chrono::seconds(20)))
      << "pid " << left;

  auto final = rig.final_status();
  // A stop the user asked for is not a failure: failed stays false and no reason is given.
  EXPECT_EQ(final["message"], "Game stopped");
  EXPECT_FALSE(final["failed"].get<bool>());
  EXPECT_TRUE(final["reason"].is_null());
  EXPECT_EQ(load_stats(rig.launcher_folder).lastStopAt, test::kNow);
  EXPECT_EQ(rig.logged().back(), "[launcher] Game stopped");
  // The slot is free again: the next start runs.
  rig.core.script({{"calls", json::array()}});
  ASSERT_TRUE(rig.start(Kind::play));
  ASSERT_TRUE(rig.wait_final());
}

TEST(StartProcess, ASessionThreadThatCannotStartLeavesTheSlotIdle) {
  test::SessionRig rig;
  // Reports that no thread could be made and never runs the function it was given.
  rig.hooks.start_thread = [](std::function<void()>) { return false; };
  auto started = rig.start(Kind::play);
  ASSERT_FALSE(started);
  EXPECT_TRUE(started.error().text().starts_with("Starting the game session: "));
  EXPECT_FALSE(operation_running(*rig.state.process));
  // Unlike the early refusals, this failure also sends a final status, with the same text as the
  // returned error.
  auto final = rig.final_status();
  EXPECT_FALSE(final["active"].get<bool>());
  EXPECT_TRUE(final["failed"].get<bool>());
  EXPECT_EQ(final["message"], started.error().text());
}

TEST(StartProcess, TheCommandDecodesItsArgumentsFirst) {
  test::SessionRig rig;
  const CommandSpec* spec = find_command("start_process");
  ASSERT_NE(spec, nullptr);
  EXPECT_EQ(spec->mode, Mode::sync);
  // Everything but kind is present, so the error has to name that key.
  Json args = {{"config", Json::object()}, {"changes", Json::object()}, {"diagnostic", false}};
  Invocation call{"start_process", args, rig.state, rig.app};
  auto reply = spec->handler(call);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(),
            "invalid args `kind` for command `start_process`: command start_process missing "
            "required key kind");
  EXPECT_FALSE(operation_running(*rig.state.process));
}

}  // namespace
}  // namespace velmo
