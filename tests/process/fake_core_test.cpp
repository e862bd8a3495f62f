// The fake core plays what later tests of the core's runs rely on; these pin its behaviour.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "process/fake_core_fixture.hpp"

namespace velmo {
namespace {

// Describes a start of the fake core in its own folder, where its script and record lie.
platform::ChildSpec start(const test::FakeCore& core, std::vector<std::string> args) {
  platform::ChildSpec spec;
  spec.program = core.exe();
  spec.args = std::move(args);
  spec.working_dir = core.folder();
  return spec;
}

TEST(FakeCore, PlaysItsScriptByStartAndSubcommand) {
  test::FakeCore core;
  // The third start matches both --check entries, and the one listed first, with "call": 3, is
  // played. That number counts all starts: first-start is 1 and the two checks are 2 and 3.
  core.script(nlohmann::json::parse(R"({"calls": [
      {"when": ["first-start"], "reject": true},
      {"when": ["nv-profile", "--check"], "call": 3, "exit": 3},
      {"when": ["nv-profile", "--check"], "steps": [{"out": "heap 512"}, {"err": "raise it"}],
       "exit": 1},
      {"when": ["run"], "steps": [{"crash": "segv"}]},
      {"when": ["fg-tools"], "steps": [{"crash": "abort"}]}]})"));

  struct Case {
    std::vector<std::string> args;
    std::uint32_t code;
    std::string out, err;
  };
  // The order matters, as the script counts starts. The translate case matches no entry, so it
  // ends silently with 0, whereas prepare-shaders is refused by the fake core without being
  // scripted.
  const std::vector<Case> cases = {
      {{"first-start", "/g/game_scarlett_master.exe"}, 2, "",
       "error: unrecognized subcommand 'first-start'\n"},
      {{"nv-profile", "--check"}, 1, "heap 512\n", "raise it\n"},
      {{"nv-profile", "--check"}, 3, "", ""},
      {{"translate", "/g", "--pipelines"}, 0, "", ""},
      {{"prepare-shaders"}, 2, "", "error: unrecognized subcommand 'prepare-shaders'\n"},
      {{"run", "/g/game_scarlett_master.exe"}, 0xC0000005u, "", ""},
      {{"fg-tools", "--json"}, 0xC0000409u, "", ""},
  };
  for (const auto& c : cases) {
    auto run = test::run_child(start(core, c.args));
    EXPECT_EQ(run.status.code, c.code) << c.args[0];
    EXPECT_EQ(run.out, c.out) << c.args[0];
    EXPECT_EQ(run.err, c.err) << c.args[0];
  }
  // Rejected and crashing starts are recorded too.
  EXPECT_EQ(core.calls().size(), cases.size());
  EXPECT_EQ(core.calls()[3]["args"], (std::vector<std::string>{"translate", "/g", "--pipelines"}));
}

TEST(FakeCore, HangsUntilEndedAndCanLeaveItsPipesHeld) {
  test::FakeCore core;
  core.script(nlohmann::json::parse(R"({"calls": [
      {"when": ["run"], "steps": [{"out": "Game running"}, {"hang": true}]},
      {"when": ["first-start"], "steps": [{"grandchild": 300, "says": "late"}, {"out": "bye"}]}]})"));

  // Spawned directly: run_child reads to the end of the output, which a hanging core never
  // reaches.
  platform::Child hung;
  int code = 0;
  std::string text;
  ASSERT_TRUE(platform::Child::spawn(start(core, {"run"}), hung, code, text)) << text;
  auto out = hung.take_stdout();
  std::byte buf[64];
  ASSERT_GT(out.read(buf), 0);  // it is running
  EXPECT_EQ(hung.terminate(), 0);
  auto status = hung.wait().value();
  EXPECT_EQ(status.code, 1u);
  EXPECT_TRUE(status.terminated_by_launcher);

  platform::Child parent;
  // The grandchild step comes first in the script, but "late" is written last: the core goes on to
  // "bye" and ends without waiting.
  ASSERT_TRUE(platform::Child::spawn(start(core, {"first-start"}), parent, code, text)) << text;
  // Taken before the wait, so the pipe can still be read after the core is gone.
  auto held = parent.take_stdout();
  EXPECT_EQ(parent.wait().value().code, 0u);
  // The core has ended, yet its output stays open until the grandchild lets go.
  EXPECT_EQ(test::drain(std::move(held)), "bye\nlate\n");
}

}  // namespace
}  // namespace velmo
