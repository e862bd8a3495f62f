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

#ifndef _WIN32
// What the file is stays what it was: a link keeps leading to the file it names, and that file
// gets the save; a private file stays private.
TEST(WriteFileAtomically, ALinkKeepsItsTargetAndAFileItsPermissions) {
  using fs::perms;
  struct Case {
    const char* name;
    std::string link_to;  // empty: the target is a plain file
    perms mode;           // of the file that is written
  };
  const Case cases[] = {
      {"a private plain file stays private", "", perms::owner_read | perms::owner_write},
      {"a group-readable file stays so", "", perms::owner_read | perms::owner_write | perms::group_read},
      {"a relative link", "../shared/settings.ini", perms::owner_read | perms::owner_write},
      {"an absolute link", "@/shared/settings.ini", perms::owner_all},
      {"a link to a link", "@/shared/next.ini", perms::owner_read | perms::owner_write | perms::others_read},
  };
  for (const auto& c : cases) {
    TempDir dir;
    fs::path shared = dir.write("shared/settings.ini", "old");
    fs::create_symlink("settings.ini", dir / "shared/next.ini");
    fs::path target = dir / "title/settings.ini";
    std::string link = c.link_to.starts_with('@') ? (dir.path() / c.link_to.substr(2)).string() : c.link_to;
    if (link.empty()) {
      target = shared;
    } else {
      fs::create_directories(target.parent_path());
      fs::create_symlink(link, target);
    }
    fs::permissions(shared, c.mode);

    ASSERT_TRUE(write_file_atomically(target, std::string_view("new"))) << c.name;
    EXPECT_EQ(read_text(shared), "new") << c.name;
    EXPECT_EQ(fs::status(shared).permissions(), c.mode) << c.name;
    if (!link.empty()) {
      ASSERT_TRUE(fs::is_symlink(target)) << c.name;
      EXPECT_EQ(fs::read_symlink(target).string(), link) << c.name;
      EXPECT_TRUE(leftovers(target.parent_path()).empty()) << c.name;
    }
    EXPECT_TRUE(leftovers(shared.parent_path()).empty()) << c.name;
  }
}

TEST(WriteFileAtomically, ALinkToNothingYetGetsItsFileAndALoopIsRefused) {
  TempDir dir;
  fs::create_directories(dir / "title");
  fs::create_symlink(dir / "shared/settings.ini", dir / "title/settings.ini");
  ASSERT_TRUE(write_file_atomically(dir / "title/settings.ini", std::string_view("first")));
  EXPECT_TRUE(fs::is_symlink(dir / "title/settings.ini"));
  EXPECT_EQ(read_text(dir / "shared/settings.ini"), "first");

  fs::create_symlink("b.ini", dir / "title/a.ini");
  fs::create_symlink("a.ini", dir / "title/b.ini");
  auto r = write_file_atomically(dir / "title/a.ini", std::string_view("x"));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("Replacing " + (dir / "title/a.ini").string())) << r.error().text();
  EXPECT_TRUE(fs::is_symlink(dir / "title/a.ini"));
  EXPECT_TRUE(leftovers(dir / "title").empty());
}
#endif

// A crash between writing a temporary file and moving it into place leaves it behind; only
// our own, as plain files older than a minute, are cleared.
TEST(RemoveStaleTempFiles, OnlyOurOwnOldTemporaryFilesGo) {
  TempDir dir;
  const auto now = fs::file_time_type::clock::now();
  struct Case {
    const char* name;
    std::chrono::seconds age;
    bool removed;
  };
  const Case cases[] = {
      {".tmpAb12cZ", std::chrono::seconds(61), true},     {".tmp000000", std::chrono::hours(48), true},
      {".tmpYoung1", std::chrono::seconds(30), false},    {".tmpabc12", std::chrono::hours(1), false},
      {".tmpabc1234", std::chrono::hours(1), false},      {".tmpabc12.json", std::chrono::hours(1), false},
      {".tmpab-12c", std::chrono::hours(1), false},       {"settings.ini", std::chrono::hours(1), false},
  };
  for (const auto& c : cases) {
    fs::path p = dir.write(c.name, "x");
    fs::last_write_time(p, now - c.age);
  }
  // A staged folder of ours goes with all it holds; a link of our name is someone else's, and
  // what it names is never entered.
  fs::create_directories(dir / ".tmpfolder/inner");
  dir.write(".tmpfolder/inner/save.dat", "x");
  fs::create_directories(dir / "elsewhere");
  dir.write("elsewhere/kept.txt", "x");
  std::error_code no_links;  // std::filesystem of MinGW makes none
  fs::create_directory_symlink(dir / "elsewhere", dir / ".tmpLinked", no_links);
  // Below the first level only the deep walk looks.
  fs::create_directories(dir / "mods/sub");
  fs::path deep = dir.write("mods/sub/.tmpDeep01", "x");
  fs::last_write_time(deep, now - std::chrono::hours(1));

  remove_stale_temp_files(dir.path(), now);
  for (const auto& c : cases) EXPECT_EQ(!fs::exists(dir / c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::exists(dir / ".tmpfolder/inner/save.dat")) << "still young";
  if (!no_links) EXPECT_TRUE(fs::is_symlink(dir / ".tmpLinked"));
  EXPECT_TRUE(fs::exists(dir / "elsewhere/kept.txt"));
  EXPECT_TRUE(fs::exists(deep));
  remove_stale_temp_files(dir.path(), now + std::chrono::hours(1));
  EXPECT_FALSE(fs::exists(dir / ".tmpYoung1"));
  EXPECT_FALSE(fs::exists(dir / ".tmpfolder"));
  remove_stale_temp_files_below(dir.path(), now);
  EXPECT_FALSE(fs::exists(deep));
  EXPECT_TRUE(fs::is_directory(dir / "mods/sub"));
  remove_stale_temp_files(dir / "missing", now);  // a folder that is not there is no error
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
