/*
 * Checks that clearing the shader cache deletes four named folders, returns the bytes freed, and
 * refuses with an exact text when the configured folder may be something else. The fixture keeps
 * game, saves, core and launcher folders beside the cache in one temporary folder; a test alters
 * the config or the disk, then calls clear(). Two pieces of launcher state also matter: the
 * process slot, which makes clear refuse while a game runs, and the operation lock, which it waits
 * for. The last test goes through Bridge, where that wait must not hold up other commands.
 */
#include "process/clear_shader_cache.hpp"

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "main/bridge.hpp"
#include "process/scoped_env.hpp"
#include "process/session_rig.hpp"
#include "settings/config_json.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

class ClearCache : public ::testing::Test {
 protected:
  // HOME is the whole test folder, so the cache lies inside the user folder in the tests that do
  // not change it. The cache folder itself is not created here, which NothingToDeleteIsZero relies
  // on.
  ClearCache() : home_("HOME", dir_.path().string()) {
    config_.paths.gameDir = (dir_ / "games" / "zerath").string();
    config_.paths.dataDir = (dir_ / "saves").string();
    config_.paths.taverinExe = (dir_ / "velmo" / "taverin.exe").string();
    config_.paths.cacheDir = cache().string();
    for (const char* folder : {"games/zerath", "saves/7952987A", "velmo", "launcher"}) {
      fs::create_directories(dir_ / folder);
    }
  }

  fs::path cache() const { return dir_ / "cache"; }
  // The four folders hold 100 + 50 + 25 + 10 + 7 = 192 bytes, the sum the tests expect. The 4
  // bytes in logs are outside them and must be neither counted nor deleted, so a change of size
  // here changes those expectations too.
  void fill_cache() {
    dir_.write("cache/shaders/a.bin", std::string(100, 'a'));
    dir_.write("cache/shaders/deep/b.bin", std::string(50, 'b'));
    dir_.write("cache/pipelines/recipes-done.txt", std::string(25, 'p'));
    dir_.write("cache/images/i.bin", std::string(10, 'i'));
    dir_.write("cache/dstorage", std::string(7, 'd'));  // a file is deleted like a folder
    dir_.write("cache/logs/kept.txt", "kept");
  }
  Result<std::uint64_t> clear(const CacheRemoval& removal = CacheRemoval::real()) {
    return clear_shader_cache(state_, config_, removal);
  }

  // home_ and state_ are initialised from dir_, so it has to stay the first member.
  test::TempDir dir_;
  test::ScopedEnv home_;
  Launcher state_ = Launcher::create(dir_ / "launcher");
  Config config_;
};

TEST_F(ClearCache, DeletesTheFourFoldersAndAnswersTheBytes) {
  fill_cache();
  auto freed = clear();
  ASSERT_TRUE(freed) << freed.error().text();
  EXPECT_EQ(*freed, 192u);
  for (const char* gone : {"shaders", "pipelines", "images", "dstorage"}) {
    EXPECT_FALSE(fs::exists(cache() / gone)) << gone;
  }
  EXPECT_TRUE(fs::exists(cache() / "logs" / "kept.txt"));

  EXPECT_EQ(clear().value(), 0u);  // nothing of the four is left
}

TEST_F(ClearCache, NothingToDeleteIsZero) {
  EXPECT_EQ(clear().value(), 0u);  // the folder does not exist
  // A cache holding only other folders is an empty success. The NoShadersOrPipelines refusal
  // differs in that images and dstorage are still there to delete.
  dir_.write("cache/logs/kept.txt", "kept");
  EXPECT_EQ(clear().value(), 0u);
}

// The name is more than a label: it becomes the test's suffix, so it must be made of letters,
// digits or underscores, and the test body compares it to choose extra preparation. Renaming a row
// means changing that comparison as well.
struct Refusal {
  const char* name;
  std::string cache;  // relative to the test folder unless it begins with "/"; "" = not set
  const char* text;
};
// GoogleTest finds this overload by the argument's type and prints the row's name in place of its
// raw bytes.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class ClearCacheRefusal : public ClearCache, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ClearCacheRefusal, LeavesEverythingInPlace) {
  fill_cache();
  const Refusal& r = GetParam();
  // Turns the row's text into the configured path: "rel" becomes the relative "cache", "/" stays
  // as it is, and the rest is joined to the test folder. Joining does not normalise, so
  // "games/../cache" keeps its ".." and reaches the check for it.
  if (r.cache.empty()) {
    config_.paths.cacheDir.clear();
  } else if (r.cache.starts_with("/") || r.cache.starts_with("rel")) {
    config_.paths.cacheDir = r.cache == "rel" ? "cache" : r.cache;
  } else {
    config_.paths.cacheDir = (dir_ / r.cache).string();
  }
  if (std::string_view(r.name) == "AFile") dir_.write("cache-file", "x");
  if (std::string_view(r.name) == "HoldsSaves") fs::create_directories(cache() / "7952987A");
  if (std::string_view(r.name) == "NoShadersOrPipelines") {
    fs::remove_all(cache() / "shaders");
    fs::remove_all(cache() / "pipelines");
  }
  auto freed = clear();
  ASSERT_FALSE(freed);
  EXPECT_EQ(freed.error().text(), r.text);
  // Looks in the filled cache, whichever folder the row configured, so a refusal that still
  // deleted from it would show.
  EXPECT_TRUE(fs::exists(cache() / "images" / "i.bin"));
}

// One text serves each protected folder, whether the cache is that folder, holds it or lies inside
// it.
constexpr const char* kProtected =
    "The cache folder is, holds or is inside a folder Clear must not empty (the saves, the game, "
    "Velmo's or the launcher's own files, the user folder): nothing was deleted.";

INSTANTIATE_TEST_SUITE_P(
    Checks, ClearCacheRefusal,
    ::testing::Values(
        Refusal{"NotSet", "", "The cache folder is not set: nothing was deleted."},
        Refusal{"Relative", "rel", "The cache folder is not a full path: nothing was deleted."},
        Refusal{"DotDot", "games/../cache",
                "The cache folder is written with `..`: nothing was deleted."},
        Refusal{"AFile", "cache-file",
                "The cache folder is a file, not a folder: nothing was deleted."},
        Refusal{"Root", "/", "The cache folder is a drive's root: nothing was deleted."},
        Refusal{"TheGameFolder", "games/zerath", kProtected},
        Refusal{"HoldsTheGameFolder", "games", kProtected},
        Refusal{"InsideTheDataFolder", "saves/7952987A", kProtected},
        Refusal{"TheCoreFolder", "velmo", kProtected},
        Refusal{"TheLaunchersFolder", "launcher", kProtected},
        Refusal{"HoldsSaves", "cache",
                "The cache folder holds the game's saves (a 7952987A folder): nothing was deleted."},
        Refusal{"NoShadersOrPipelines", "cache",
                "The cache folder has no shaders or pipelines folder, so it is not the game's "
                "cache: nothing was deleted."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClearCache, AFolderInsideTheUserFolderIsAllowedButNotTheUserFolderItself) {
  fill_cache();
  ASSERT_TRUE(clear());  // the whole test folder stands as the user folder

  // Now the relation is reversed: the user folder lies inside the cache, so clearing could take it
  // along. The cache is filled again because the first clear emptied it.
  test::ScopedEnv home("HOME", (cache() / "home").string());
  fs::create_directories(cache() / "home");
  fill_cache();
  EXPECT_EQ(clear().error().text(), kProtected);
}

TEST_F(ClearCache, ALinkIsRemovedAndItsTargetKept) {
  dir_.write("elsewhere/precious.bin", std::string(4096, 'x'));
  dir_.write("elsewhere2/also.bin", "y");
  fs::create_directories(cache() / "pipelines");
  dir_.write("cache/pipelines/p.bin", std::string(3, 'p'));
  fs::create_directory_symlink(dir_ / "elsewhere", cache() / "shaders");
  fs::create_directory_symlink(dir_ / "elsewhere2", cache() / "pipelines" / "inner");

  auto freed = clear();
  ASSERT_TRUE(freed) << freed.error().text();
  // A link counts with the length of the path it holds, not with what it points to. The sum is
  // therefore the two target paths plus the 3 bytes of p.bin, and the 4096 bytes behind the first
  // link stay out of it.
  EXPECT_EQ(*freed, (dir_ / "elsewhere").native().size() + 3 + (dir_ / "elsewhere2").native().size());
  // symlink_status looks at the link itself, so a link left behind would count as existing even
  // without its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(cache() / "shaders")));
  EXPECT_EQ(test::read_text(dir_ / "elsewhere" / "precious.bin").size(), 4096u);
  EXPECT_EQ(test::read_text(dir_ / "elsewhere2" / "also.bin"), "y");
}

TEST_F(ClearCache, AFailedDeletionNamesTheResolvedFolder) {
  fill_cache();
  CacheRemoval failing = CacheRemoval::real();
  // Only the removal of an entry called "shaders" fails; the rest goes to the real function, held
  // by value inside the lambda. The failure therefore comes in the middle of a clear that has
  // already deleted something.
  failing.remove = [real = CacheRemoval::real()](const fs::path& p, CacheRemoval::What what) {
    if (p.filename() == "shaders") return std::make_error_code(std::errc::device_or_resource_busy);
    return real.remove(p, what);
  };
  auto freed = clear(failing);
  ASSERT_FALSE(freed);
  // The expected path is made canonical because the temporary folder may itself be reached through
  // a link, and the message names the resolved folder.
  EXPECT_EQ(freed.error().text(),
            "Deleting " + (fs::canonical(cache()) / "shaders").string() + ": " +
                Error::from(std::make_error_code(std::errc::device_or_resource_busy)).text());
  EXPECT_FALSE(fs::exists(cache() / "images"));  // the folders before it are gone
  // Deletion stops at the first failure, so a folder that comes after shaders is left as it was.
  EXPECT_TRUE(fs::exists(cache() / "pipelines"));
}

// Builds the expected text from the error number through the same Error::from, so the test does
// not depend on how the system words it.
std::string unreadable_text(int error) {
  return "The cache folder could not be read (" +
         Error::from(std::error_code(error, std::generic_category())).text() +
         "): nothing was deleted.";
}

TEST_F(ClearCache, AFolderThatCannotBeResolvedIsRefusedWithTheSystemsWords) {
  // A link to itself can never be resolved, which gives ELOOP. In the second case a plain file
  // stands where a folder is needed on the way, which gives ENOTDIR.
  fs::create_directory_symlink(dir_ / "loop", dir_ / "loop");
  dir_.write("a-file", "x");
  struct Case {
    fs::path cache;
    int error;
  };
  for (const Case& c : {Case{dir_ / "loop", ELOOP}, Case{dir_ / "a-file" / "cache", ENOTDIR}}) {
    config_.paths.cacheDir = c.cache.string();
    auto freed = clear();
    ASSERT_FALSE(freed) << c.cache;
    EXPECT_EQ(freed.error().text(), unreadable_text(c.error));
  }
}

TEST_F(ClearCache, AFolderBelowOneWithoutAccessIsRefusedUntouched) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permission bits do not lock a folder on Windows";
#else
  // Root passes permission checks, so the locked folder would be readable and the refusal would
  // not come.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not stop the administrator from reading";
#endif
  dir_.write("locked/cache/shaders/a.bin", "a");
  config_.paths.cacheDir = (dir_ / "locked" / "cache").string();
  fs::permissions(dir_ / "locked", fs::perms::none);
  auto freed = clear();
  // Access comes back before the first assertion: a failed ASSERT leaves the test at once, and
  // both the last check and the removal of the temporary folder need to enter it.
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  ASSERT_FALSE(freed);
  EXPECT_EQ(freed.error().text(), unreadable_text(EACCES));
  EXPECT_TRUE(fs::exists(dir_ / "locked" / "cache" / "shaders" / "a.bin"));
}

TEST_F(ClearCache, RefusedWhileTheGameRunsBeforeAnyCheck) {
  fill_cache();
  // With no cache folder set, the clear would otherwise answer that it is not set. Getting the
  // other text shows that the running game is checked first.
  config_.paths.cacheDir.clear();
  state_.process->with([](ProcessSlot& slot) { slot.kind = 0; });
  EXPECT_EQ(clear().error().text(), "Close the game first: its cache is in use.");
  state_.process->with([](ProcessSlot& slot) { slot.kind = kIdle; });
}

TEST_F(ClearCache, WaitsForTheOperationLockAndTakesAPoisonedOne) {
  fill_cache();
  auto held = state_.operation_lock->try_take(Operation::mods);
  ASSERT_TRUE(held);
  // The clear runs on its own thread because it blocks while the lock is held here. The 50 ms
  // check is an EXPECT, so a failure still goes on to the release below it; get() before that
  // release would wait for ever.
  auto waiting = std::async(std::launch::async, [&] { return clear(); });
  EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  *held = OperationLock::Guard();
  EXPECT_EQ(waiting.get().value(), 192u);

  try {
    auto guard = state_.operation_lock->try_take(Operation::mods);
    // Unwinding destroys the guard while an exception is in flight, which is what marks the lock
    // as poisoned. The next clear must take it all the same and free the 192 bytes again.
    throw 1;
  } catch (int) {
  }
  fill_cache();
  EXPECT_EQ(clear().value(), 192u);
}

// A path counts as within itself, and whole components are compared: "/games-old/x" begins with
// the letters of "/games" but its first component is another one. Case is ignored beyond ASCII
// too, as the accented row shows.
TEST(PathWithin, ComparesComponentsIgnoringCase) {
  EXPECT_TRUE(path_within("/Games/Zerath/Cache", "/games/zerath"));
  EXPECT_TRUE(path_within("/games/\u00c9T\u00c9", "/games/\u00e9t\u00e9"));
  EXPECT_TRUE(path_within("/games", "/games"));
  EXPECT_FALSE(path_within("/games", "/games/zerath"));
  EXPECT_FALSE(path_within("/games-old/x", "/games"));
}

TEST(DriveLetterPrefix, AcceptsOnlyALetterAndAColon) {
  EXPECT_TRUE(is_drive_letter_prefix("C:"));
  EXPECT_TRUE(is_drive_letter_prefix(R"(\\?\d:)"));
  EXPECT_FALSE(is_drive_letter_prefix(R"(\\server\share)"));
  EXPECT_FALSE(is_drive_letter_prefix(R"(\\?\UNC)"));
  EXPECT_FALSE(is_drive_letter_prefix("1:"));
}

// One answer of the bridge, awaited with a bound.
struct Answer {
  // Shared with the function from fn(), so the promise outlives this object if the reply comes
  // late. The future is taken from it, so it must be declared after it. A second reply would make
  // set_value throw.
  std::shared_ptr<std::promise<Reply>> promise = std::make_shared<std::promise<Reply>>();
  std::future<Reply> future = promise->get_future();

  ReplyFn fn() const {
    return [p = promise](Reply r) { p->set_value(std::move(r)); };
  }
  bool ready(std::chrono::seconds within) const {
    return future.wait_for(within) == std::future_status::ready;
  }
};

TEST(ClearCacheCommand, WaitsForTheLockOffTheCommandThreadSoAStopIsAnswered) {
  test::TempDir home;
  test::ScopedEnv home_env("HOME", home.path().string());
  test::SessionRig rig;
  rig.core.dir().write("cache/shaders/a.bin", std::string(100, 'a'));
  rig.core.script({{"calls", {test::script_steps({{{"hang", true}}})}}});
  ASSERT_TRUE(rig.start(Kind::play));
  ASSERT_TRUE(rig.wait_message("Game running"));

  // Made before the lock is taken, so that it ends (with its waiting clear) after the release.
  Bridge bridge(rig.state, rig.app);
  auto held = rig.state.operation_lock->try_take(Operation::runtimes);  // another task's, for as long as it runs
  ASSERT_TRUE(held);
  // The clear goes first and has to wait for the lock held above. If that wait took place on the
  // thread that handles commands, the stop sent after it would not be answered within the 10
  // seconds.
  Answer clear, stop;
  ASSERT_TRUE(bridge.dispatch("clear_shader_cache", Json{{"config", *config_to_json(rig.config)}},
                              nullptr, clear.fn()));
  ASSERT_TRUE(bridge.dispatch("stop_process", Json::object(), nullptr, stop.fn()));
  ASSERT_TRUE(stop.ready(std::chrono::seconds(10))) << "the stop waited behind the clear";
  EXPECT_TRUE(stop.future.get());
  // A wait of zero only polls: the clear must still be pending after the stop has been answered.
  EXPECT_FALSE(clear.ready(std::chrono::seconds(0)));
  // The game must have ended before the lock is released, since a clear that gets the lock while a
  // game runs is refused instead of returning bytes.
  ASSERT_TRUE(rig.wait_final());
  EXPECT_EQ(rig.final_status()["message"], "Game stopped");

  *held = OperationLock::Guard();
  ASSERT_TRUE(clear.ready(std::chrono::seconds(10)));
  Reply freed = clear.future.get();
  ASSERT_TRUE(freed) << freed.error();
  EXPECT_EQ(*freed, Json(100));
  EXPECT_FALSE(fs::exists(rig.cache / "shaders"));
}

}  // namespace
}  // namespace velmo
