#include "pcsetup/save_discovery.hpp"

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "save_fixtures.hpp"

namespace velmo::pcsetup {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

const std::string sep(1, static_cast<char>(fs::path::preferred_separator));

// A saves folder with one slot, under `folder` (which then holds `7952987A`).
void seed(const TempDir& dir, const std::string& folder, std::uint64_t time, std::string_view data = "x") {
  test::add_revision(dir, folder + "/7952987A/saves", "SARC1", 1, time, u"Title", data);
}

// A PC whose every folder lies in the test's folder; `home` may be left out.
Machine machine_in(const TempDir& dir, bool with_home = true) {
  Machine m;
  fs::path root = dir.path();
  m.user_folder = [=]() -> std::optional<fs::path> {
    if (!with_home) return std::nullopt;
    return root / "home";
  };
  m.drives = [=] { return DriveRoots{{root / "drive"}, {FencedMount{fs::weakly_canonical(root / "drive" / "proc"), {}}}}; };
  m.local_app_data = [=]() -> std::optional<fs::path> { return root / "local"; };
  m.roaming_app_data = [=]() -> std::optional<fs::path> { return root / "roaming"; };
  m.system_drive_root = [=]() -> std::optional<fs::path> { return root / "sys"; };
  return m;
}

struct Found {
  std::string kind, label;
  bool operator==(const Found&) const = default;
};

std::map<std::string, Found> by_folder(const TempDir& dir, const std::vector<SaveSource>& sources) {
  std::map<std::string, Found> out;
  for (const auto& s : sources) {
    auto rel = s.saves_dir.lexically_relative(dir.path()).generic_string();
    out[rel] = {std::string(save_kind_name(s.kind)), s.label};
  }
  return out;
}

std::vector<SaveSource> search(const TempDir& dir, const Machine& m, std::optional<fs::path> game_dir,
                               std::optional<fs::path> install_dir = std::nullopt,
                               std::optional<fs::path> extra = std::nullopt) {
  auto roots = save_search_roots(m, dir / "core-data", game_dir, install_dir);
  return find_save_sources(dir / "core-data", extra, roots);
}

TEST(SaveDiscovery, EveryPhaseFindsItsFoldersWithTheirKindsAndLabels) {
  TempDir dir;
  seed(dir, "local/Taverin/d3d12/data", 10);
  seed(dir, "roaming/app.dremm.pirsk/data", 11);
  seed(dir, "games/zerath/data", 12);
  seed(dir, "core-data/data", 13);
  seed(dir, "games/zerath/data-old", 14);        // a child of the game folder
  seed(dir, "games/DataCopy", 15);                // a child of its parent
  seed(dir, "sys/Velmo/old/data", 16);            // a grandchild of the system drive's Velmo
  seed(dir, "install/keep/database", 17);         // a grandchild of the install folder
  seed(dir, "roaming/SomeTool/Profile/data", 18); // the application data walk
  seed(dir, "roaming/npm/x", 19);                 // a tool folder: never walked there
  seed(dir, "roaming/webcache/x", 20);
  seed(dir, "home/Documents/npm", 21);            // tool names are walked in the user's folders
  seed(dir, "drive/games/Backup", 22);
  seed(dir, "drive/proc/x", 23);                  // a fenced pseudo mount
  seed(dir, "drive/.hidden", 24);
  seed(dir, "drive/node_modules/x", 25);

  auto found = search(dir, machine_in(dir), dir / "games/zerath", dir / "install");
  const std::map<std::string, Found> want = {
      {"local/Taverin/d3d12/data/7952987A/saves", {"velmo15", ""}},
      {"roaming/app.dremm.pirsk/data/7952987A/saves", {"pirsk", ""}},
      {"games/zerath/data/7952987A/saves", {"pirsk", ""}},
      {"core-data/data/7952987A/saves", {"velmo2", ""}},
      {"games/zerath/data-old/7952987A/saves", {"folder", "zerath" + sep + "data-old"}},
      {"games/DataCopy/7952987A/saves", {"folder", "games" + sep + "DataCopy"}},
      {"sys/Velmo/old/data/7952987A/saves", {"folder", "old"}},
      {"install/keep/database/7952987A/saves", {"folder", "keep" + sep + "database"}},
      {"roaming/SomeTool/Profile/data/7952987A/saves", {"folder", "SomeTool" + sep + "Profile"}},
      {"home/Documents/npm/7952987A/saves", {"folder", "Documents" + sep + "npm"}},
      {"drive/games/Backup/7952987A/saves", {"folder", "games" + sep + "Backup"}},
  };
  EXPECT_EQ(by_folder(dir, found), want);
  // Newest first.
  ASSERT_FALSE(found.empty());
  EXPECT_TRUE(std::is_sorted(found.begin(), found.end(),
                             [](const SaveSource& a, const SaveSource& b) { return a.newest > b.newest; }));
  EXPECT_EQ(found.front().newest, 22u);
}

TEST(SaveDiscovery, WalksStopAtGitAtTheirDepthAndAtTheirLimit) {
  TempDir dir;
  seed(dir, "home/Documents/a/b/c/d", 1);    // depth 4: tested
  seed(dir, "home/Documents/a/b/c/d/e", 2);  // depth 5: never reached
  seed(dir, "home/Documents/repo", 3);       // holds .git: tested, not entered
  dir.write("home/Documents/repo/.git", "gitdir: elsewhere");
  seed(dir, "home/Documents/repo/inner", 4);
  VisitedFolders visited;
  auto found = walk_for_saves({dir / "home/Documents"}, 15000, false, visited);
  std::vector<std::string> rel;
  for (const auto& f : found) rel.push_back(f.lexically_relative(dir.path()).generic_string());
  std::sort(rel.begin(), rel.end());
  EXPECT_EQ(rel, (std::vector<std::string>{"home/Documents/a/b/c/d", "home/Documents/repo"}));

  // A limit of two folders per root: the walk stops before the deeper folder, and the next root
  // starts afresh.
  seed(dir, "deep/a/b", 5);
  seed(dir, "other/x", 6);
  VisitedFolders small;
  auto limited = walk_for_saves({dir / "deep", dir / "other"}, 2, false, small);
  ASSERT_EQ(limited.size(), 1u);
  EXPECT_EQ(limited[0], dir / "other/x");
}

TEST(SaveDiscovery, BackupsTakeTheTimeOfTheirNameOrOfTheFolder) {
  TempDir dir;
  for (auto name : {"saves-backup-1700000000", "saves-backup-+12", "saves-backup-1700-1", "saves-backup-abc"}) {
    test::add_revision(dir, std::string("core-data/7952987A/") + name, "SARC1", 1, 100, u"t", name);
    test::set_unix_time(dir / (std::string("core-data/7952987A/") + name), 5'000);
  }
  dir.write("core-data/7952987A/saves-backup-99", "a file, not a folder");
  Machine none;
  auto found = find_save_sources(dir / "core-data", std::nullopt, save_search_roots(none, dir / "core-data", {}, {}));
  std::map<std::string, std::uint64_t> copied;
  for (const auto& s : found) {
    EXPECT_EQ(s.kind, SaveKind::velmoCopy);
    copied[s.saves_dir.filename().string()] = s.copied;
  }
  EXPECT_EQ(copied, (std::map<std::string, std::uint64_t>{{"saves-backup-1700000000", 1700000000},
                                                          {"saves-backup-+12", 12},
                                                          {"saves-backup-1700-1", 5000},
                                                          {"saves-backup-abc", 5000}}));
  EXPECT_EQ(backup_time_of("18446744073709551616"), std::nullopt);  // past 64 bits
}

TEST(SaveDiscovery, ThePickedFolderIsFoundInEachOfItsForms) {
  TempDir dir;
  seed(dir, "picked/Old Game", 7);
  seed(dir, "picked/Other/data", 8);
  Machine none;
  struct Case {
    std::string extra, saves, label;
  };
  const Case cases[] = {
      {"picked/Old Game", "picked/Old Game/7952987A/saves", "picked" + sep + "Old Game"},
      {"picked/Other", "picked/Other/data/7952987A/saves", "Other"},
      {"picked/Old Game/7952987A", "picked/Old Game/7952987A/saves", "picked" + sep + "Old Game"},
      // The names are compared ignoring case; the folder looked up is the one of exact letters.
      {"picked/Old Game/7952987a/SAVES", "picked/Old Game/7952987A/saves", "picked" + sep + "Old Game"},
      {"picked/Old Game/7952987A/saves/user", "", ""},
      {"picked/Old Game/7952987A/saves", "picked/Old Game/7952987A/saves", "picked" + sep + "Old Game"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    auto found = search(dir, none, std::nullopt, std::nullopt, dir / c.extra);
    if (c.saves.empty()) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].kind, SaveKind::chosen);
    EXPECT_EQ(found[0].saves_dir, dir / c.saves);
    EXPECT_EQ(found[0].label, c.label);
  }
}

TEST(SaveDiscovery, RootsLeaveOutWhatIsNotThere) {
  TempDir dir;
  // A relative game folder is neither a fixed place nor a game root; no home folder gives no
  // user folders, while the drives are still walked.
  auto roots = save_search_roots(machine_in(dir, false), dir / "core-data", fs::path("games/zerath"), fs::path("rel"));
  EXPECT_EQ(roots.game_dir, std::nullopt);
  EXPECT_EQ(roots.game_roots, (std::vector<fs::path>{dir / "sys" / "Velmo"}));
  EXPECT_TRUE(roots.home_places.empty());  // the drive does not exist yet
  fs::create_directories(dir / "drive");
  roots = save_search_roots(machine_in(dir, false), dir / "core-data", std::nullopt, std::nullopt);
  EXPECT_EQ(roots.home_places, (std::vector<fs::path>{dir / "drive"}));
  // A game folder right below a root has no parent game root.
  roots = save_search_roots(Machine{}, dir / "core-data", fs::path(dir.path().root_path()) / "zerath", {});
  EXPECT_EQ(roots.game_roots, (std::vector<fs::path>{dir.path().root_path() / "zerath"}));
}

TEST(SaveDiscovery, TheSavesInUseAndFoldersReachedTwiceAreListedOnce) {
#ifdef _WIN32
  GTEST_SKIP() << "folder links need the privilege to make them";
#endif
  TempDir dir;
  seed(dir, "core-data", 30, "mine");           // the saves in use
  seed(dir, "home/Documents/copy", 31, "mine");  // the same saves elsewhere: marked current
  seed(dir, "home/Documents/real", 32, "other");
  // A link to the saves in use and one to another folder: each is listed once at most.
  fs::create_directory_symlink(dir / "core-data", dir / "home/Desktop");
  fs::create_directory_symlink(dir / "home/Documents/real", dir / "picked");
  auto found = search(dir, machine_in(dir), std::nullopt, std::nullopt, dir / "picked");
  std::map<std::string, bool> current;
  for (const auto& s : found) current[s.saves_dir.lexically_relative(dir.path()).generic_string()] = s.current;
  EXPECT_EQ(current, (std::map<std::string, bool>{{"home/Documents/copy/7952987A/saves", true},
                                                  {"home/Documents/real/7952987A/saves", false}}));
  Json want = {{"savesDir", (dir / "home/Documents/real/7952987A/saves").string()},
               {"kind", "folder"}, {"label", "Documents" + sep + "real"}, {"slots", 1}, {"newest", 32},
               {"copied", 0}, {"title", "Title"}, {"auto", false}, {"current", false}};
  EXPECT_EQ(save_source_to_json(found[0]), want);
}

}  // namespace
}  // namespace velmo::pcsetup
