/*
 * Runs fg_tools, recommend and run_core_subcommand against a fake core that plays a JSON script
 * and records each start. A test writes a script, makes the call, then checks the answer and,
 * where it matters, the recorded arguments, folder and environment. The fixture cases cover how
 * output becomes JSON, null or an error; the SubcommandRunner cases skip the launcher state and
 * check raw streams, exit codes and the time limit.
 */
#include "process/core_subcommands.hpp"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "process/run_rig.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::milliseconds;

// Ends the hanging cases after 300 ms instead of the default wait.
constexpr SubcommandLimits kShort{.timeout = milliseconds(300), .poll = milliseconds(10)};

// Builds a script of a single call with no "when", so it answers whichever subcommand is started,
// and answers it again on later starts.
json out_lines(std::vector<std::string> lines, int exit = 0) {
  json steps = json::array();
  for (auto& l : lines) steps.push_back({{"out", l}});
  return {{"calls", {{{"steps", steps}, {"exit", exit}}}}};
}

class Subcommands : public ::testing::Test {
 protected:
  test::RunRig rig_;
  // Built from rig_, so it has to be declared after it: members are initialised in order of
  // declaration.
  Launcher state_ = Launcher::create(rig_.core.dir() / "launcher");
};

TEST_F(Subcommands, FgToolsAnswersTheFirstObjectLine) {
  // The array and the broken line are passed over and the search goes on to the fourth line. The
  // fifth is a valid object too, but comes too late.
  rig_.core.script(out_lines({"Velmo core 1.4", "[1, 2]", "{broken", R"(  {"dlssg": true}  )",
                              R"({"second": 1})"}));
  EXPECT_EQ(fg_tools(state_, rig_.config).dump(), R"({"dlssg":true})");

  auto calls = rig_.core.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0]["args"], json({"fg-tools", "--json"}));
  EXPECT_EQ(fs::path(calls[0]["cwd"].get<std::string>()), rig_.core.folder());
  EXPECT_EQ(calls[0]["env"]["NO_COLOR"], "1");
}

TEST_F(Subcommands, FgToolsSwallowsEveryFailureIntoNull) {
  // The line is a valid object, yet exit code 3 alone discards it.
  rig_.core.script(out_lines({R"({"dlssg": true})"}, 3));
  EXPECT_TRUE(fg_tools(state_, rig_.config).is_null());

  rig_.core.script(out_lines({"no object here"}));
  EXPECT_TRUE(fg_tools(state_, rig_.config).is_null());

  rig_.core.script({{"calls", {{{"steps", {{{"hang", true}}}}}}}});
  EXPECT_TRUE(fg_tools(state_, rig_.config, kShort).is_null());

  Config unset = rig_.config;
  unset.paths.taverinExe.clear();
  EXPECT_TRUE(fg_tools(state_, unset).is_null());
}

TEST_F(Subcommands, RecommendReadsAnObjectOverSeveralLines) {
  // The object opens on an indented line and closes three lines later, so a line-by-line parse as
  // in fg_tools would find only fragments.
  rig_.core.script(out_lines({"checking the PC", "  {", R"(  "console": "series-x",)",
                              R"(  "nested": {"a": 1})", "}"}));
  auto answer = recommend(state_, rig_.config, "apply");
  ASSERT_TRUE(answer) << answer.error().text();
  EXPECT_EQ(answer->dump(), R"({"console":"series-x","nested":{"a":1}})");
  EXPECT_EQ(rig_.core.calls()[0]["args"],
            json({"recommend", (rig_.game / "game_scarlett_master.exe").string(), "--apply"}));

  // Only the first line that opens an object is tried.
  rig_.core.script(out_lines({"{broken", R"({"console": "series-s"})"}));
  answer = recommend(state_, rig_.config, "read");
  ASSERT_TRUE(answer);
  // A successful result that holds null: for "read", unusable output is no error.
  EXPECT_TRUE(answer->is_null());
  // script() leaves the record of starts alone, so this start is number 1. "read" adds no flag,
  // which leaves the subcommand and the game's path.
  EXPECT_EQ(rig_.core.calls()[1]["args"].size(), 2u);
}

TEST_F(Subcommands, RecommendFailuresAreErrorsOnlyForApplyAndDecline) {
  rig_.core.script(out_lines({}, 4));
  EXPECT_EQ(recommend(state_, rig_.config, "apply").error().text(),
            "taverin.exe recommend --apply failed (exit code 4)");
  EXPECT_TRUE(recommend(state_, rig_.config, "read")->is_null());

  // The blank line is not taken as the reason; the text that is gets trimmed and replaces the exit
  // code in the message.
  rig_.core.script({{"calls", {{{"steps", {{{"err", "   "}}, {{"err", "  no GPU found  "}}}},
                                {"exit", -1}}}}});
  EXPECT_EQ(recommend(state_, rig_.config, "decline").error().text(),
            "taverin.exe recommend --decline failed: no GPU found");

  rig_.core.script({{"calls", {{{"steps", {{{"hang", true}}}}}}}});
  EXPECT_TRUE(recommend(state_, rig_.config, "read", kShort)->is_null());
  // The text names 20 s although kShort ended the wait after 300 ms: it does not follow the limit
  // passed in.
  EXPECT_EQ(recommend(state_, rig_.config, "decline", kShort).error().text(),
            "taverin.exe recommend --decline did not answer within 20 s");
}

TEST_F(Subcommands, RecommendReportsABadSetupAndAFailedStart) {
  Config no_game = rig_.config;
  no_game.paths.gameDir.clear();
  EXPECT_FALSE(recommend(state_, no_game, "read"));

  // Without the execute bit the program cannot be started. Unlike a bad exit or a timeout, that is
  // an error even for "read".
  fs::permissions(rig_.core.exe(), fs::perms::owner_read | fs::perms::owner_write);
  auto answer = recommend(state_, rig_.config, "read");
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().text().starts_with("Starting taverin.exe recommend: "))
      << answer.error().text();
}

TEST(SubcommandRunner, APipeHeldOpenByAGrandchildDoesNotHoldTheAnswer) {
  test::FakeCore core;
  core.script({{"calls", {{{"steps", {{{"out", "early"}}, {{"grandchild", 30000}}}}, {"exit", 0}}}}});
  CoreCommand command;
  command.program = core.exe();
  command.args = {"fg-tools"};
  command.working_dir = core.folder();
  const auto start = std::chrono::steady_clock::now();
  // Long enough for the core itself to end on a busy machine; the grandchild holds on for 30 s.
  auto result = run_core_subcommand(command, {.timeout = milliseconds(2000), .poll = milliseconds(10)});
  // The bound lies between the 2 s limit and the grandchild's 30 s, so it fails only if the runner
  // waits for the pipe to close.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  auto* output = std::get_if<SubcommandOutput>(&result);
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->exit_code, 0u);
  EXPECT_EQ(output->out, "early\n");
}

TEST(SubcommandRunner, CollectsBothStreamsWhole) {
  test::FakeCore core;
  // Interleaves 2000 lines on each stream, 26,890 bytes apiece, so a line that is lost, reordered
  // or put in the other stream shows in the comparison.
  json steps = json::array();
  for (int i = 0; i < 2000; ++i) {
    steps.push_back({{"out", "out line " + std::to_string(i)}});
    steps.push_back({{"err", "err line " + std::to_string(i)}});
  }
  core.script({{"calls", {{{"steps", steps}, {"exit", 9}}}}});
  CoreCommand command;
  command.program = core.exe();
  command.args = {"recommend"};
  command.working_dir = core.folder();
  auto result = run_core_subcommand(command);
  auto* output = std::get_if<SubcommandOutput>(&result);
  ASSERT_NE(output, nullptr);
  // A non-zero exit still comes back as output; making an error of it is left to callers such as
  // recommend.
  EXPECT_EQ(output->exit_code, 9u);
  std::string expected_out, expected_err;
  for (int i = 0; i < 2000; ++i) {
    expected_out += "out line " + std::to_string(i) + "\n";
    expected_err += "err line " + std::to_string(i) + "\n";
  }
  EXPECT_EQ(output->out, expected_out);
  EXPECT_EQ(output->err, expected_err);
}

}  // namespace
}  // namespace velmo
