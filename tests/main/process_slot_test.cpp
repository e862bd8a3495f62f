#include "main/process_slot.hpp"

#include <gtest/gtest.h>

#include "main/launcher_state.hpp"

namespace velmo {
namespace {

// The platform tests' child program, built for each system: "hold" waits to be ended,
// "streams OUT ERR N" exits with N.
std::unique_ptr<platform::Child> start(const std::vector<std::string>& args) {
  platform::ChildSpec spec;
#ifdef _WIN32
  spec.program = std::filesystem::path(VELMO_FAKES_DIR) / "fake_platform_child.exe";
#else
  spec.program = std::filesystem::path(VELMO_FAKES_DIR) / "fake_platform_child";
#endif
  spec.args = args;
  auto child = std::make_unique<platform::Child>();
  int code = 0;
  std::string text;
  EXPECT_TRUE(platform::Child::spawn(spec, *child, code, text)) << text;
  return child;
}

TEST(ProcessSlot, StopWithNothingRunningChangesNothing) {
  ProcessSlotCell cell;
  EXPECT_FALSE(operation_running(cell));
  EXPECT_TRUE(stop_operation(cell));
  EXPECT_TRUE(stop_operation(cell));
  auto stop = cell.with([](ProcessSlot& s) { return s.stop; });
  EXPECT_FALSE(*stop);
}

TEST(ProcessSlot, RunningFromTheMarkBeforeAnyChildExists) {
  ProcessSlotCell cell;
  ASSERT_TRUE(cell.with([](ProcessSlot& s) { s.kind = static_cast<std::uint8_t>(Kind::shaders); }));
  EXPECT_TRUE(operation_running(cell));
  // A stop before the core exists only records the request.
  EXPECT_TRUE(stop_operation(cell));
  EXPECT_TRUE(*cell.with([](ProcessSlot& s) { return s.stop; }));
}

TEST(ProcessSlot, StopTerminatesARunningCoreWhichThenReadsExitCodeOne) {
  ProcessSlotCell cell;
  auto child = start({"hold"});
  platform::Child* raw = child.get();
  ASSERT_TRUE(cell.with([&](ProcessSlot& s) {
    s.kind = static_cast<std::uint8_t>(Kind::play);
    s.child = std::move(child);
  }));
  EXPECT_TRUE(stop_operation(cell));
  auto status = raw->wait().value();
  EXPECT_EQ(status.code, 1u);
  EXPECT_TRUE(status.terminated_by_launcher);
  // A second stop while the first is being handled, and one after the core ended, both succeed.
  EXPECT_TRUE(stop_operation(cell));
  EXPECT_TRUE(operation_running(cell));  // only the session makes the slot idle
}

TEST(ProcessSlot, StopAfterTheCoreEndedTerminatesNothing) {
  ProcessSlotCell cell;
  auto child = start({"streams", "", "", "3"});
  platform::Child* raw = child.get();
  raw->wait();
  ASSERT_TRUE(cell.with([&](ProcessSlot& s) {
    s.kind = static_cast<std::uint8_t>(Kind::play);
    s.child = std::move(child);
  }));
  EXPECT_TRUE(stop_operation(cell));
  EXPECT_EQ(raw->wait().value().code, 3u);
  EXPECT_FALSE(raw->wait().value().terminated_by_launcher);
}

TEST(Kind, TextsAndLabels) {
  EXPECT_EQ(kind_from_json("play"), Kind::play);
  EXPECT_EQ(kind_from_json("profile"), Kind::profile);
  EXPECT_FALSE(kind_from_json("Play"));
  EXPECT_EQ(kind_label(Kind::shaders), "Prepare Shaders");
  EXPECT_EQ(kind_label(Kind::profile), "NVIDIA Shader Profile");
  EXPECT_EQ(kind_json(Kind::shaders), "shaders");
}

TEST(LauncherState, CopiesShareEveryCellAndTheLockNamesItsHolder) {
  Launcher a = Launcher::create("/data");
  Launcher b = a;
  b.benchmark->running.store(1);
  EXPECT_EQ(a.benchmark->running.load(), 1);
  {
    auto held = a.operation_lock->try_take(Operation::benchmark);
    ASSERT_TRUE(held);
    auto refused = take_operation_lock(b, Operation::game_start);  // refused at once, never waited for
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "A benchmark is running: wait until it ends or stop it, then try again.");
    auto moved = std::move(*held);
    EXPECT_EQ(b.operation_lock->holder(), Operation::benchmark);
  }
  EXPECT_EQ(b.operation_lock->holder(), Operation::none);
  // A holder that fails by throwing leaves the lock to whoever comes next, and takes its name along.
  try {
    auto g = a.operation_lock->try_take(Operation::mods);
    throw std::runtime_error("fatal");
  } catch (const std::exception&) {
  }
  EXPECT_EQ(b.operation_lock->holder(), Operation::none);
  EXPECT_TRUE(take_operation_lock(b, Operation::game_start));
  try {
    auto g = a.operation_lock->try_take(Operation::mods);
    throw std::runtime_error("fatal");
  } catch (const std::exception&) {
  }
  auto waited = b.operation_lock->take_waiting(Operation::shader_cache);
  EXPECT_EQ(a.operation_lock->holder(), Operation::shader_cache);
}

}  // namespace
}  // namespace velmo
