#include "main/startup.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

TEST(UpdateLeftovers, DeletesOnlyTheLeftoverFiles) {
  test::TempDir dir;
  const fs::path exe = dir / "launcher.exe";
  dir.write("launcher.exe", "me");
  dir.write("launcher.exe.old", "old");
  fs::create_directories(dir / "launcher.exe.new");  // a folder of that name is left alone
  dir.write("vcruntime140.dll.old", "x");
  dir.write("vcruntime140_1.dll.old", "x");
  dir.write("msvcp140.dll.old", "x");
  dir.write("msvcp140.dll", "kept");
  dir.write("other.old", "kept");

  remove_update_leftovers_of(exe);

  EXPECT_TRUE(fs::exists(exe));
  EXPECT_FALSE(fs::exists(dir / "launcher.exe.old"));
  EXPECT_TRUE(fs::is_directory(dir / "launcher.exe.new"));
  EXPECT_FALSE(fs::exists(dir / "vcruntime140.dll.old"));
  EXPECT_FALSE(fs::exists(dir / "vcruntime140_1.dll.old"));
  EXPECT_FALSE(fs::exists(dir / "msvcp140.dll.old"));
  EXPECT_TRUE(fs::exists(dir / "msvcp140.dll"));
  EXPECT_TRUE(fs::exists(dir / "other.old"));

  // Nothing left to delete is no failure either.
  remove_update_leftovers_of(exe);
  remove_update_leftovers_of(fs::path("launcher.exe"));
}

// A stop between the two renames of a swap leaves the ".old" copy and the ".new" one and no
// launcher under its name: whichever copy the player starts puts one back, the new first.
TEST(UpdateLeftovers, AStartOfEitherCopyRepairsAHalfDoneSwap) {
  struct Case {
    std::vector<const char*> present;
    const char* started;
    const char* expected;  // the launcher's content afterwards
  };
  for (const Case& c : std::initializer_list<Case>{
           {{"launcher.exe.old", "launcher.exe.new"}, "launcher.exe.old", "new"},
           {{"launcher.exe.old", "launcher.exe.new"}, "launcher.exe.new", "new"},
           {{"launcher.exe.old"}, "launcher.exe.old", "old"},
           {{"launcher.exe", "launcher.exe.new"}, "launcher.exe.new", "me"},
       }) {
    test::TempDir dir;
    for (const char* name : c.present) {
      std::string n = name;
      dir.write(name, n.ends_with(".old") ? "old" : n.ends_with(".new") ? "new" : "me");
    }
    remove_update_leftovers_of(dir / c.started);
    EXPECT_EQ(test::read_text(dir / "launcher.exe"), c.expected) << c.started;
  }
}

TEST(PrepareState, CreatesTheWebviewFolderInsideTheChosenDataFolder) {
  test::TempDir dir;
  DataFolderFacts facts;
  facts.roaming_app_data = dir / "config";
  auto state = prepare_state(facts);
  ASSERT_TRUE(state.has_value()) << state.error().text();
  EXPECT_EQ(state->data_folder, dir / "config" / "app.velmo.launcher");
  EXPECT_TRUE(fs::is_directory(webview_data_folder(state->data_folder)));
  EXPECT_FALSE(state->process->with([](ProcessSlot& s) { return !s.idle(); }).value());
}

TEST(PrepareState, FailsWhenTheFolderCannotBeCreatedOrChosen) {
  test::TempDir dir;
  DataFolderFacts facts;
  facts.roaming_app_data = dir.write("config", "a file where a folder should be");
  auto state = prepare_state(facts);
  ASSERT_FALSE(state.has_value());
  EXPECT_TRUE(state.error().text().starts_with(
      "Creating folder " + (dir / "config" / "app.velmo.launcher" / "webview").string() + ": "))
      << state.error().text();

  EXPECT_EQ(prepare_state(DataFolderFacts{}).error().text(), "unknown path");
}

TEST(WindowClose, StopsTheRunningOperationAndAsksTheBenchmarkToStop) {
  auto state = Launcher::create("/nowhere");
  handle_window_close(state);  // nothing runs: only the benchmark's flag is set
  EXPECT_EQ(state.benchmark->stop.load(), 1);
  EXPECT_FALSE(state.process->with([](ProcessSlot& s) { return s.stop; }).value());

  auto running = Launcher::create("/nowhere");
  (void)running.process->with([](ProcessSlot& s) { s.kind = static_cast<std::uint8_t>(Kind::play); });
  auto copy = running;  // the copy a background task holds sees the same cells
  handle_window_close(running);
  EXPECT_TRUE(copy.process->with([](ProcessSlot& s) { return s.stop; }).value());
  EXPECT_EQ(copy.benchmark->stop.load(), 1);
}

}  // namespace
}  // namespace velmo
