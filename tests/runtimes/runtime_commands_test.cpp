// The job frame around the runtime workers: the operation lock, the running-core guard, the core
// path, and the fresh list it answers.
#include <gtest/gtest.h>

#include <stdexcept>

#include "process/start_process.hpp"
#include "runtime_rig.hpp"
#include "runtimes/runtime_commands.hpp"

namespace velmo::runtimes {
namespace {

namespace fs = std::filesystem;

// Runs jobs against the rig's core folder and a table with a single package of one small file.
class Job : public test::RuntimeRig, public ::testing::Test {
 protected:
  // The last argument marks the package as installed on request, which is what lets the removal
  // test take it away.
  Job() { table.files_row("dlss", "dlss", {{.name = "a.dll", .content = "a"}}, true); }
  Result<Json> job(const fs::path& exe, std::function<Status(const fs::path&)> work) {
    return runtime_job(state, exe, work, table.table());
  }
  Result<Json> ok_job() {
    return job(core / "taverin.exe", [](const fs::path&) { return Status{}; });
  }
  // The guard is a temporary that ends with the expression, so asking leaves the lock as it was.
  bool lock_free() { return state.operation_lock->try_take(Operation::mods).has_value(); }

  // Base classes are built before members, so the rig's dir is ready when this uses it.
  Launcher state = Launcher::create(dir.path() / "data");
};

TEST_F(Job, EveryRefusalHasItsTextAndLeavesTheLockFree) {
  {
    // Held just for this block; the closing brace frees the lock for the checks that follow.
    auto held = state.operation_lock->try_take(Operation::mods);
    EXPECT_EQ(ok_job().error().text(), busy_text(Operation::mods));
  }
  // Any kind other than kIdle marks the slot as taken, so the guard can be tested without a core
  // running.
  ASSERT_TRUE(state.process->with([](ProcessSlot& s) { s.kind = 0; }));
  EXPECT_EQ(ok_job().error().text(), "Stop the current TAVERIN operation before installing runtimes");
  ASSERT_TRUE(state.process->with([](ProcessSlot& s) { s.kind = kIdle; }));
  EXPECT_TRUE(lock_free());

  bool ran = false;
  auto work = [&](const fs::path&) {
    ran = true;
    return Status{};
  };
  // This path is the folder and not the executable in it; the next has the right name but is
  // relative. Both are refused before the worker is called.
  EXPECT_EQ(job(core, work).error().text(), "Select the game's runtime (taverin.exe)");
  EXPECT_EQ(job("relative/taverin.exe", work).error().text(), "Choose an absolute path");
  EXPECT_FALSE(ran);
  EXPECT_TRUE(lock_free());
  EXPECT_EQ(job(core / "taverin.exe", [](const fs::path&) { return Status(fail("the worker's words")); })
                .error()
                .text(),
            "the worker's words");
  EXPECT_TRUE(lock_free());
}

TEST_F(Job, TheWorkerGetsTheCoreFolderAndTheAnswerShowsTheStateAfterIt) {
  auto r = job(core / "taverin.exe", [&](const fs::path& folder) {
    EXPECT_EQ(folder, core);
    // The file is written inside the worker, so "Verified" below proves that the list is made
    // after the worker returns.
    dir.write("core/dlss/a.dll", "a");
    return Status{};
  });
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ((*r)[0]["status"], "Verified");
}

TEST_F(Job, AJobThatThrowsLeavesTheLockToTheNextTakerWhateverItIs) {
  // The exception reaches the caller, and the lock must be given back on that way out too.
  EXPECT_THROW(job(core / "taverin.exe", [](const fs::path&) -> Status { throw std::runtime_error("fault"); }),
               std::runtime_error);
  EXPECT_TRUE(ok_job());
  EXPECT_THROW(job(core / "taverin.exe", [](const fs::path&) -> Status { throw std::runtime_error("fault"); }),
               std::runtime_error);
  // An empty config makes the start fail for another reason, so the test compares the text:
  // anything but the busy text means the lock was free.
  auto play = start_process(state, app, Config{}, Kind::play, {}, false);
  ASSERT_FALSE(play);
  EXPECT_NE(play.error().text(), busy_text(Operation::runtimes)) << "the start went past the lock";
}

TEST_F(Job, TheCoreIsNotStartedWhileAJobHoldsTheLock) {
  Config config;
  std::optional<Status> refused;
  // The start is tried from inside the worker, the one moment when the job is sure to hold the
  // lock. Its answer is kept and checked after the job ends.
  auto r = job(core / "taverin.exe", [&](const fs::path&) {
    refused.emplace(start_process(state, app, config, Kind::play, {}, false));
    return Status{};
  });
  ASSERT_TRUE(r);
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->error().text(), "A runtime is being installed or removed: wait until it ends, then try again.");
}

TEST_F(Job, TheCommandsRunTheirWorkersInTheFrame) {
  dir.write("core/dlss/a.dll", "a");
  auto removed = remove_runtime(state, core / "taverin.exe", "dlss", env());
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_EQ((*removed)[0]["status"], "Missing");
  EXPECT_EQ(install_runtimes(app, state, core / "taverin.exe", "other", env()).error().text(),
            "Unknown runtime package");
  // The package is known but no file is given, so the refusal comes from the worker and passes
  // through the frame unchanged.
  EXPECT_EQ(import_runtime(app, state, core / "taverin.exe", "dlss", {}, env()).error().text(),
            "Choose at least one runtime file");
  EXPECT_TRUE(lock_free());
}

}  // namespace
}  // namespace velmo::runtimes
