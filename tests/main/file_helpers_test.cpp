#include "main/file_helpers.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::TempDir;

std::vector<std::string> leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    auto n = e.path().filename().string();
    if (n.starts_with(".tmp")) names.push_back(n);
  }
  return names;
}

TEST(WriteFileAtomically, CreatesTheFolderChainAndReplacesWhole) {
  TempDir dir;
  auto target = dir / "a/b/c/launcher-config.json";
  ASSERT_TRUE(write_file_atomically(target, std::string_view("{\n  \"x\": 1\n}\n")));
  EXPECT_EQ(read_text(target), "{\n  \"x\": 1\n}\n");
  ASSERT_TRUE(write_file_atomically(target, std::string_view("")));
  EXPECT_TRUE(fs::exists(target));
  EXPECT_EQ(fs::file_size(target), 0u);
  EXPECT_TRUE(leftovers(target.parent_path()).empty());
}

TEST(WriteFileAtomically, TargetWithoutParentIsRefused) {
  auto r = write_file_atomically(fs::path("launcher-config.json"), std::string_view("x"));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Destination has no parent directory");
  EXPECT_FALSE(write_file_atomically(fs::path(""), std::string_view("x")));
}

// A code the system gives for a target another program holds open (ERROR_SHARING_VIOLATION on
// Windows).
#ifdef _WIN32
constexpr int kBusy = 32;
#else
constexpr int kBusy = EBUSY;
#endif

// A target held by another program for a while: the rename is retried every 100 ms.
struct LockedFor {
  int refusals;
  int code;
  int calls = 0;
  int sleeps = 0;
  ReplaceOps ops() {
    ReplaceOps o;
    o.rename = [this](const fs::path& from, const fs::path& to) {
      if (++calls <= refusals) return platform::FileError{code, "Device or resource busy"};
      return platform::rename_replace(from, to);
    };
    o.sleep = [this](std::chrono::milliseconds ms) {
      EXPECT_EQ(ms.count(), 100);
      ++sleeps;
    };
    return o;
  }
};

TEST(WriteFileAtomically, RetriesALockedTargetAndGivesUpAfterTwentyAttempts) {
  TempDir dir;
  auto target = dir.write("settings.ini", "old");

  LockedFor brief{10, kBusy};
  ASSERT_TRUE(write_file_atomically(target, std::string_view("new"), brief.ops()));
  EXPECT_EQ(read_text(target), "new");
  EXPECT_EQ(brief.calls, 11);
  EXPECT_EQ(brief.sleeps, 10);

  LockedFor held{1000, kBusy};
  auto r = write_file_atomically(target, std::string_view("newer"), held.ops());
  ASSERT_FALSE(r);
  EXPECT_EQ(held.calls, 20);
  EXPECT_EQ(held.sleeps, 19);
  EXPECT_EQ(r.error().text(), "Replacing " + target.string() + ": Device or resource busy (os error " +
                                  std::to_string(kBusy) + ")");
  EXPECT_EQ(read_text(target), "new");
  EXPECT_TRUE(leftovers(dir.path()).empty());

  LockedFor other{1000, EXDEV};
  ASSERT_FALSE(write_file_atomically(target, std::string_view("x"), other.ops()));
  EXPECT_EQ(other.calls, 1);
  EXPECT_EQ(other.sleeps, 0);
}

TEST(PathRules, VelmoExeAndDeepestFirst) {
  EXPECT_TRUE(is_velmo_exe("velmo.exe"));
  EXPECT_FALSE(is_velmo_exe("Velmo.exe"));
  EXPECT_FALSE(is_velmo_exe("./velmo.exe"));
  EXPECT_FALSE(is_velmo_exe("bin/velmo.exe"));

  std::vector<fs::path> paths = {"a", "a/b/c", "x/y", "p/q"};
  sort_paths_deepest_first(paths);
  EXPECT_EQ(paths, (std::vector<fs::path>{"a/b/c", "x/y", "p/q", "a"}));
}

}  // namespace
}  // namespace velmo
