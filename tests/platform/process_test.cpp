#include "platform/process.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "platform_test_support.hpp"
#include "support/temp_dir.hpp"

namespace velmo::platform {
namespace {

using test::fake_program;
using test::run_fake;

TEST(ChildProcess, CapturesStandardOutputAndErrorApartWithTheExitCode) {
  auto r = run_fake({"streams", "to out", "to err", "7"});
  EXPECT_EQ(r.out, "to out");
  EXPECT_EQ(r.err, "to err");
  EXPECT_EQ(r.status.code, 7u);
  EXPECT_FALSE(r.status.terminated_by_launcher);
}

TEST(ChildProcess, ArgumentsArriveExactlyAsGiven) {
  // What a command line's quoting rules are known to break: spaces, empty words, quotes and
  // the backslashes in front of them, a folder's trailing backslash, text beyond ASCII.
  const std::vector<std::string> given = {
      "plain",           "two words",       "",
      R"(say "hi")",     R"(trailing\)",    R"(C:\My Games\)",
      R"(back\\"slash)", "tab\there",       "Zérath VI — ’save’ ✓",
      R"(\\server\share)",
  };
  std::vector<std::string> args = {"args"};
  args.insert(args.end(), given.begin(), given.end());
  auto r = run_fake(args);
  std::string expected;
  for (const auto& a : given) expected += "<" + a + ">\n";
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.status.code, 0u);
}

TEST(ChildProcess, EnvironmentChangesApplyInOrderOverTheLaunchersOwn) {
  test::ScopedEnv keep("VELMO_TEST_KEEP", "kept");
  test::ScopedEnv gone("VELMO_TEST_GONE", "there");
  ChildSpec spec;
  spec.args = {"env", "VELMO_TEST_KEEP", "VELMO_TEST_GONE", "VELMO_TEST_NEW"};
  spec.env = {{"VELMO_TEST_NEW", "first"},
              {"VELMO_TEST_GONE", std::nullopt},
              {"VELMO_TEST_NEW", "Zérath ✓"}};
  auto r = test::run_child(spec);
  EXPECT_EQ(r.out, "VELMO_TEST_KEEP=kept\nVELMO_TEST_GONE unset\nVELMO_TEST_NEW=Zérath ✓\n");
}

TEST(ChildProcess, RunsInTheGivenWorkingFolder) {
  test::TempDir dir;
  auto folder = dir.path() / test::from_utf8("dossier é");
  std::filesystem::create_directories(folder);
  ChildSpec spec;
  spec.args = {"cwd"};
  spec.working_dir = folder;
  auto r = test::run_child(spec);
  ASSERT_FALSE(r.out.empty());
  r.out.pop_back();
  EXPECT_TRUE(std::filesystem::equivalent(test::from_utf8(r.out), folder)) << r.out;
}

TEST(ChildProcess, StandardInputIsAPipeWhenAskedAndEmptyOtherwise) {
  ChildSpec spec;
  spec.program = fake_program("fake_platform_child");
  spec.args = {"cat"};
  spec.pipe_stdin = true;
  Child child = test::spawn_or_fail(spec);
  PipeWriter in = child.take_stdin();
  ASSERT_TRUE(in.is_open());
  std::string text = "first line\nsecond line\n";
  EXPECT_TRUE(in.write_all(std::as_bytes(std::span(text))));
  in.close();
  PipeReader out = child.take_stdout();
  EXPECT_EQ(test::read_all(out), text);
  EXPECT_EQ(child.wait().value().code, 0u);

  // Without a pipe the child reads an empty input at once instead of waiting on ours.
  spec.pipe_stdin = false;
  auto r = test::run_child(spec);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status.code, 0u);
}

TEST(ChildProcess, OutputNotCapturedOrStandardErrorDiscarded) {
  ChildSpec spec;
  spec.program = fake_program("fake_platform_child");
  spec.args = {"streams", "out", "err", "4"};
  spec.discard_stderr = true;
  Child child = test::spawn_or_fail(spec);
  EXPECT_FALSE(child.take_stderr().is_open());
  PipeReader out = child.take_stdout();
  EXPECT_EQ(test::read_all(out), "out");
  EXPECT_EQ(child.wait().value().code, 4u);

  spec.capture_output = false;
  Child quiet = test::spawn_or_fail(spec);
  EXPECT_FALSE(quiet.take_stdout().is_open());
  EXPECT_FALSE(quiet.take_stderr().is_open());
  EXPECT_EQ(quiet.wait().value().code, 4u);
}

TEST(ChildProcess, TerminateEndsARunningChildWithExitCodeOne) {
  ChildSpec spec;
  spec.program = fake_program("fake_platform_child");
  spec.args = {"hold"};
  Child child = test::spawn_or_fail(spec);
  EXPECT_NE(child.id(), 0u);
  PipeReader out = child.take_stdout();
  ASSERT_EQ(test::read_line(out), "ready");

  std::optional<ExitStatus> status;
  int error = 0;
  ASSERT_TRUE(child.try_wait(status, error)) << error;
  EXPECT_FALSE(status.has_value());

  EXPECT_EQ(child.terminate(), 0);
  ExitStatus end = child.wait().value();
  EXPECT_EQ(end.code, 1u);
  EXPECT_TRUE(end.terminated_by_launcher);
  ASSERT_TRUE(child.try_wait(status, error)) << error;
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 1u);

  // A child that has already ended: success, and its status stays as it was.
  EXPECT_EQ(child.terminate(), 0);
  EXPECT_EQ(child.wait().value().code, 1u);
}

TEST(ChildProcess, AnEndTheSystemCannotReportIsNoSuccess) {
#ifdef _WIN32
  GTEST_SKIP() << "Linux only: another waiter reaps the child before ours asks";
#else
  ChildSpec spec;
  spec.program = fake_program("fake_platform_child");
  spec.args = {"streams", "", "", "0"};
  spec.capture_output = false;
  Child child = test::spawn_or_fail(spec);
  int raw = 0;
  ASSERT_EQ(::waitpid(static_cast<pid_t>(child.id()), &raw, 0), static_cast<pid_t>(child.id()));
  EXPECT_FALSE(child.wait().has_value());
#endif
}

TEST(ChildProcess, TerminatingAnEndedChildLeavesItsOwnExitCode) {
  ChildSpec spec;
  spec.program = fake_program("fake_platform_child");
  spec.args = {"streams", "", "", "3"};
  spec.capture_output = false;
  Child child = test::spawn_or_fail(spec);
  EXPECT_EQ(child.wait().value().code, 3u);
  EXPECT_EQ(child.terminate(), 0);
  ExitStatus end = child.wait().value();
  EXPECT_EQ(end.code, 3u);
  EXPECT_FALSE(end.terminated_by_launcher);
}

TEST(ChildProcess, TerminateAlsoEndsWhatTheChildStarted) {
  ChildSpec spec;
  spec.program = fake_program("fake_platform_child");
  spec.args = {"tree"};
  Child child = test::spawn_or_fail(spec);
  auto out = std::make_shared<PipeReader>(child.take_stdout());
  // The grandchild says "ready" on the output it shares with the child.
  ASSERT_EQ(test::read_line(*out), "ready");
  EXPECT_EQ(child.terminate(), 0);
  EXPECT_EQ(child.wait().value().code, 1u);

  // The pipe ends only when every process holding it has ended. The wait is a safety net for
  // a failure; a passing run does not spend it.
  std::promise<void> drained;
  auto done = drained.get_future();
  std::thread([out, p = std::move(drained)]() mutable {
    test::read_all(*out);
    p.set_value();
  }).detach();
  EXPECT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready)
      << "a process the child started outlived it";
}

TEST(ChildProcess, ACrashReadsAsTheWindowsAccessViolation) {
  auto r = run_fake({"crash"});
  EXPECT_EQ(r.status.code, 0xC0000005u);
  EXPECT_FALSE(r.status.terminated_by_launcher);
}

TEST(ChildProcess, ABareNameIsFoundOnTheProgramPath) {
  test::TempDir dir;
  std::filesystem::copy_file(fake_program("fake_platform_child"),
                             dir.path() / fake_program("fake_platform_child").filename());
  auto old_path = get_env("PATH").value_or("");
  test::ScopedEnv path("PATH", test::utf8(dir.path()) + test::kPathListSeparator + old_path);
  ChildSpec spec;
  spec.program = "fake_platform_child";
  spec.args = {"streams", "found", "", "0"};
  EXPECT_EQ(test::run_child(spec).out, "found");
  EXPECT_EQ(run_capture("fake_platform_child", {"streams", "found again", "", "0"}),
            "found again");
}

TEST(ChildProcess, AProgramThatCannotStartIsReportedWithTheSystemsError) {
  test::TempDir dir;
  ChildSpec spec;
  spec.program = dir.path() / (std::string("missing") + std::string(test::kExeSuffix));
  Child child;
  int code = 0;
  std::string text;
  EXPECT_FALSE(Child::spawn(spec, child, code, text));
  EXPECT_NE(code, 0);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(run_capture(spec.program, {}), std::nullopt);
}

TEST(ChildProcess, RunCaptureReturnsStandardOutputWhateverTheExitCode) {
  auto out = run_capture(fake_program("fake_platform_child"), {"streams", "printed", "noise", "9"});
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(test::without_cr(*out), "printed");
}

}  // namespace
}  // namespace velmo::platform
