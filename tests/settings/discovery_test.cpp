/*
 * Checks the search for the game folder, the core executable and the data and cache folders, and
 * the reading of the mount table that decides where the search may go. game_search turns a machine
 * into candidates, roots and fences, which discover_game_folder or rediscover_game_folder then
 * works through; the fixture builds the same structure by hand so that a test can vary one part.
 * Trees are laid in a temporary folder, and a result is expected as spelled through the root it
 * was reached from, not with its links resolved.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/environment.hpp"
#include "platform/file.hpp"
#ifndef _WIN32
#include <sys/sysmacros.h>
#endif
#include "platform/folder_link.hpp"
#include "settings/discovery.hpp"
#include "settings/validation.hpp"
#include "settings_test_support.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

class Discovery : public ::testing::Test {
 protected:
  test::TempDir dir;

  fs::path game(std::string_view rel, bool complete = true) {
    return test::lay_game(dir, rel, complete);
  }
  // Everything not set here keeps its default, so a test starts without fences and with the file
  // check switched on.
  GameDirSearch search(std::vector<fs::path> roots, std::vector<fs::path> candidates = {}) {
    GameDirSearch s;
    s.roots = std::move(roots);
    s.candidates = std::move(candidates);
    s.entries = &test::kQuickEntries;
    return s;
  }
};

TEST_F(Discovery, FoundAtTheDeepestListedDepthAndNotOneDeeper) {
  // The root is depth 0 and d is depth 4, the deepest that is tested; e below it is depth 5 and
  // out of reach.
  fs::path four = game("root/a/b/c/d");
  EXPECT_EQ(discover_game_folder(search({dir / "root"})), four);
  fs::remove_all(four);
  game("root/a/b/c/d/e");
  EXPECT_EQ(discover_game_folder(search({dir / "root"})), std::nullopt);
  // From a root closer to it, the same folder is within reach.
  EXPECT_EQ(discover_game_folder(search({dir / "root", dir / "root/a"})), dir / "root/a/b/c/d/e");
}

TEST_F(Discovery, SkippedFolderNamesInAnyLetterCase) {
  for (auto name : {"$Recycle.Bin", ".git", "WINDOWS", "AppData", "programdata", "WindowsApps",
                    "Node_Modules", "System Volume Information", "MSOCache", "PerfLogs", "Recovery"}) {
    // The game lies one level below the named folder, so it can only be found if that folder is
    // entered.
    fs::path g = game(std::string("root/") + name + "/z");
    EXPECT_EQ(discover_game_folder(search({dir / "root"})), std::nullopt) << name;
    // Removes the named folder too, so that each round has just one place where a game could be.
    fs::remove_all(g.parent_path());
  }
  // Names are compared whole: Windows.old begins like a skipped name but is walked.
  for (auto name : {"Windows.old", "Programs"}) {
    fs::path g = game(std::string("root/") + name + "/z");
    EXPECT_EQ(discover_game_folder(search({dir / "root"})), g) << name;
    fs::remove_all(g.parent_path());
  }
}

// A link met during the walk could lead out of the tree or back into it, so it is not entered. A
// root is given on purpose, so it is tested even when it is a link, and the answer keeps the
// link's path.
TEST_F(Discovery, LinksAreNotFollowedButALinkedRootIsTested) {
  fs::path g = game("elsewhere/zerath");
  fs::create_directories(dir / "root");
  test::FolderLink link(dir / "elsewhere", dir / "root/link");
  ASSERT_TRUE(link.made());
  EXPECT_EQ(discover_game_folder(search({dir / "root"})), std::nullopt);
  test::FolderLink linked_root(g, dir / "linked-root");
  ASSERT_TRUE(linked_root.made());
  EXPECT_EQ(discover_game_folder(search({dir / "linked-root"})), dir / "linked-root");
}

// The game's executable counts when it is a regular file, through a link too, whether the walk
// saw the folder's listing (depth 1) or only tested the folder (depth 4, below the listing).
TEST_F(Discovery, TheExecutableIsARegularFileLinksFollowedListedOrNot) {
#ifdef _WIN32
  GTEST_SKIP() << "std::filesystem of MinGW makes no links to files";
#endif
  const fs::path real = dir.write("real.exe", "game");
  for (std::string rel : {"root/x", "root/a/b/c/x"}) {
    const fs::path folder = dir / rel;
    fs::create_directories(folder);
    auto s = search({dir / "root"});
    // The folders hold nothing but the executable's name, so the file check is off and the kind of
    // that one entry decides.
    s.skip_check = true;
    // A folder bearing the executable's name must not pass for the game. It is removed again below
    // to make room for the link.
    fs::create_directory(folder / std::string(kGameExe));
    EXPECT_EQ(discover_game_folder(s), std::nullopt) << rel << ": a folder of that name";
    fs::remove(folder / std::string(kGameExe));
    fs::create_symlink(real, folder / std::string(kGameExe));
    EXPECT_EQ(discover_game_folder(s), folder) << rel << ": a link to the file";
    fs::remove_all(dir / "root");
  }
}

TEST_F(Discovery, TheVisitLimitStopsListingButQueuedFoldersAreStillTested) {
  // Five folders without a game compete with f9 for the walk, each with a subfolder that would
  // need a listing of its own.
  for (int i = 0; i < 5; ++i) fs::create_directories(dir / "root" / fmt::format("f{}/sub", i));
  fs::path queued = game("root/f9");
  fs::path later = game("second");
  auto s = search({dir / "root", dir / "second"});
  s.visit_limit = 1;  // only the root itself is listed
  // f9 was queued while the root was listed, and testing a queued folder needs no listing, so it
  // is found although the limit is used up.
  EXPECT_EQ(discover_game_folder(s), queued);

  fs::remove_all(queued);
  game("root/f0/sub/deep");
  EXPECT_EQ(discover_game_folder(s), std::nullopt);  // not listed, and no later root is started
  s.visit_limit = 40000;
  // With room to list, the first root is searched to the end and its game wins over the one in the
  // second root.
  EXPECT_EQ(discover_game_folder(s), dir / "root/f0/sub/deep");
}

TEST_F(Discovery, AFolderThatOnlyHoldsTheExeIsTheLastResortOfDiscoveryAlone) {
  // Candidates come before roots, yet this one lacks the other files, so a complete game found
  // later in the roots is preferred.
  fs::path broken = game("candidate", /*complete=*/false);
  fs::path good = game("root/XboxGames/Zerath");
  auto s = search({dir / "root"}, {broken});
  EXPECT_EQ(discover_game_folder(s), good);
  EXPECT_EQ(rediscover_game_folder(s), good);
  fs::remove_all(good);
  EXPECT_EQ(discover_game_folder(s), broken);
  // Rediscovery is meant to replace a stored folder by a better one, so an incomplete folder is no
  // answer; discovery still offers it when there is nothing else.
  EXPECT_EQ(rediscover_game_folder(s), std::nullopt);
  // Without the file check the executable alone makes a game folder, so the candidate is now
  // accepted by both.
  s.skip_check = true;
  EXPECT_EQ(rediscover_game_folder(s), broken);
  EXPECT_TRUE(is_game_folder(s, broken));
}

TEST_F(Discovery, TheCoreIsFoundBesideTheLauncherButNeverAsTheLauncherItself) {
#ifdef _WIN32
  GTEST_SKIP() << "std::filesystem of MinGW makes no links to files";
#endif
  auto exe = platform::executable_path();
  ASSERT_TRUE(exe);
  fs::create_directories(dir / "launcher");
  // The link has the core's name but leads to the running program. It is rejected by what it
  // points to, so neither name nor path can disguise the launcher.
  fs::create_symlink(*exe, dir / "launcher/taverin.exe");
  EXPECT_EQ(find_core_exe(dir / "launcher", std::nullopt, std::nullopt), std::nullopt);
  dir.write("launcher/bin/taverin.exe", "core");
  dir.write("work/taverin.exe", "core");
  // The rejected link still lies in the launcher folder; the search goes on to that folder's bin,
  // which comes before the working folder.
  EXPECT_EQ(find_core_exe(dir / "launcher", dir / "work", std::nullopt), dir / "launcher/bin/taverin.exe");
  // An absent folder and an empty path are both passed over.
  EXPECT_EQ(find_core_exe(std::nullopt, fs::path(), dir / "work"), dir / "work/taverin.exe");
}

TEST_F(Discovery, DataAndCacheFoldersBesideTheLauncher) {
  // Both the launcher's folder and its parent hold data with 7952987A, and the parent's wins until
  // it is removed. The cache base is the folder that holds data, not the data folder itself.
  fs::create_directories(dir / "Velmo/data/7952987A");
  fs::create_directories(dir / "Velmo/launcher/data/7952987A");
  EXPECT_EQ(find_data_dir(dir / "Velmo/launcher"), dir / "Velmo/data");
  EXPECT_EQ(find_cache_base(dir / "Velmo/launcher"), dir / "Velmo");
  fs::remove_all(dir / "Velmo/data");
  EXPECT_EQ(find_data_dir(dir / "Velmo/launcher"), dir / "Velmo/launcher/data");
  EXPECT_EQ(find_cache_base(dir / "Velmo/launcher"), dir / "Velmo/launcher");
  EXPECT_EQ(find_data_dir(std::nullopt), std::nullopt);
  EXPECT_FALSE(holds_title_folder("Velmo/launcher/data"));
}

TEST_F(Discovery, TheSearchIsBuiltFromTheMachine) {
  test::FakeMachine fm;
  fm.working = dir / "work";
  fm.exe = dir / "apps/velmo/velmo.exe";
  fm.home = dir / "home";
  fm.drives.roots = {dir / "d1"};
  // Fences are compared with canonical paths, and the temporary folder may itself be reached
  // through a link, so it is resolved first.
  fm.drives.fenced = {FencedMount{fs::canonical(dir.path()) / "d1/proc", std::nullopt}};
  // An empty folder variable counts as unset, and "0" leaves the file check on.
  fm.env = {{"TAVERIN_GAME_DIR", ""}, {"TAVERIN_SKIP_FILE_CHECK", "0"}};
  fm.entries = &test::kQuickEntries;
  GameDirSearch s = game_search(fm.machine());
  // The order is the working folder, the executable's folder and that folder's parent.
  EXPECT_EQ(s.candidates, (std::vector<fs::path>{dir / "work", dir / "apps/velmo", dir / "apps"}));
  std::vector<fs::path> roots;
  for (auto n : {"Documents", "Desktop", "Downloads", "Games", "OneDrive/Documents", "OneDrive/Desktop"}) {
    roots.push_back(dir / "home" / n);
  }
  for (auto n : {"XboxGames", "Games", "Jeux", "Program Files", "Program Files (x86)"}) {
    roots.push_back(dir / "d1" / n);
  }
  // The drive itself comes after its usual game folders, so the likely places are searched before
  // the walk of the whole drive.
  roots.push_back(dir / "d1");
  EXPECT_EQ(s.roots, roots);
  EXPECT_FALSE(s.env_game_dir);
  EXPECT_FALSE(s.skip_check);
  EXPECT_EQ(s.entries, &test::kQuickEntries);

  fm.env = {{"TAVERIN_GAME_DIR", "/games/z"}, {"TAVERIN_SKIP_FILE_CHECK", "1"}};
  s = game_search(fm.machine());
  EXPECT_EQ(s.env_game_dir, fs::path("/games/z"));
  EXPECT_TRUE(s.skip_check);

  // A fenced mount point below a drive root is never entered.
  game("d1/proc/z");
  EXPECT_EQ(discover_game_folder(s), std::nullopt);
}

TEST(DriveRoots, LocalMountsAreRootsPseudoAndSystemMountsAreFenced) {
  // The table is plain text, so the rules can be tested without real mounts. The type after the
  // dash decides between root and fence, \040 is an octal escape for a space, and a line that
  // cannot be read is skipped.
  DriveRoots d = drive_roots_from_mountinfo(
      "22 1 0:21 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:5 / /proc rw shared:2 - proc proc rw\n"
      "24 22 0:6 / /sys rw - sysfs sysfs rw\n"
      "25 22 0:7 / /run/user/1000 rw - tmpfs tmpfs rw\n"
      "26 22 8:17 / /mnt/Game\\040Drive rw master:3 - ntfs3 /dev/sdb1 rw\n"
      "27 22 0:44 / /mnt/share rw - cifs //nas/share rw\n"
      "28 22 0:45 / /snap/core/1 ro - squashfs /dev/loop0 ro\n"
      "29 22 8:2 / /home rw - btrfs /dev/sda2 rw\n"
      "garbage line\n");
  EXPECT_EQ(d.roots, (std::vector<fs::path>{"/", "/mnt/Game Drive", "/home"}));
  auto fence_of = [&](const char* path) -> std::optional<FencedMount> {
    for (const auto& m : d.fenced) {
      if (m.path == path) return m;
    }
    return std::nullopt;
  };
  // /dev and /run have no line in the table and are fenced all the same.
  for (auto f : {"/proc", "/sys", "/run/user/1000", "/mnt/share", "/snap/core/1", "/dev", "/run"}) {
    EXPECT_TRUE(fence_of(f)) << f;
  }
  // The device as st_dev numbers it; a system tree without a line of its own has none.
  EXPECT_EQ(fence_of("/proc")->device, 5u);
  // With major number 0 and a small minor the device number equals the minor, so 0:44 gives 44.
  EXPECT_EQ(fence_of("/mnt/share")->device, 44u);
  EXPECT_EQ(fence_of("/dev")->device, std::nullopt);
}

// fuseblk serves a file system on a block device, such as a USB disk, so it is local. The other
// FUSE types may reach over a network, where a walk could take very long.
TEST(DriveRoots, EveryFuseTypeButTheBlockBackedOneIsNotLocal) {
  struct Case {
    const char* type;
    bool local;
  };
  const Case cases[] = {{"ext4", true},         {"btrfs", true},          {"ntfs3", true},
                        {"fuseblk", true},      {"fuse.sshfs", false},    {"fuse.rclone", false},
                        {"fuse.s3fs", false},   {"fuse.glusterfs", false}, {"davfs", false},
                        {"fuse", false},        {"nfs4", false},          {"tmpfs", false}};
  for (const auto& c : cases) EXPECT_EQ(is_local_file_system(c.type), c.local) << c.type;
  DriveRoots d = drive_roots_from_mountinfo(
      "40 1 0:50 / /mnt/cloud rw - fuse.rclone remote: rw\n"
      "41 1 8:33 / /mnt/usb rw - fuseblk /dev/sdc1 rw\n");
  EXPECT_EQ(d.roots, (std::vector<fs::path>{"/mnt/usb"}));
}

#ifndef _WIN32
// The numbers read from mountinfo are the ones the system gives its files.
TEST(DriveRoots, MountDevicesMatchWhatTheFilesReport) {
  DriveRoots d = local_drive_roots();
  for (const auto& m : d.fenced) {
    // The machine running the test may have no /proc or no device number for it, so the comparison
    // is made only when both are there.
    if (m.path == "/proc" && m.device) {
      EXPECT_EQ(m.device, platform::device_of("/proc"));
    }
  }
  ASSERT_FALSE(d.roots.empty());
  // Large numbers spread over the bits as the system's own encoding puts them.
  EXPECT_EQ(drive_roots_from_mountinfo("30 1 4095:1048577 / /x rw - nfs4 s:/ rw\n").fenced.front().device,
            static_cast<std::uint64_t>(makedev(4095, 1048577)));
}

// The fence on a fixture tree: a home reached through a link (/home -> /var/home), a mount that
// is itself a root, a root inside one, and a local mount nested in a fenced one.
TEST_F(Discovery, TheFenceComparesCanonicalPathsAndDevices) {
  game("var/home/u/net/z");
  game("var/home/u/Documents/local/z");
  fs::create_symlink(dir / "var/home", dir / "home");
  // The fences use the resolved path below var/home, while the roots in the cases go through the
  // link home; they only meet if the walk resolves its paths before comparing.
  const fs::path real = fs::canonical(dir.path()) / "var/home/u";
  const auto device = platform::device_of(dir.path());
  ASSERT_TRUE(device);
  // A number different from that of the whole tree, so a fence carrying it looks like a mount in
  // which this tree is a separate, nested one.
  const auto other_device = *device + 1;
  struct Case {
    const char* name;
    std::vector<FencedMount> fenced;
    fs::path root;
    std::optional<fs::path> found;
  };
  // A path below a fence is closed when its device equals the fence's or the fence's is unknown. A
  // different device means another mount lies inside, which is walked; the fenced mount point
  // itself stays closed whatever its number.
  const Case cases[] = {
      {"no fence: the nearer game is found", {}, dir / "home/u", dir / "home/u/net/z"},
      {"through the linked home the fenced mount is not entered", {{real / "net", *device}},
       dir / "home/u", dir / "home/u/Documents/local/z"},
      {"a fenced mount given as the root is not walked", {{real / "net", *device}}, dir / "home/u/net",
       std::nullopt},
      {"nor a root inside one", {{real / "net", *device}}, dir / "home/u/net/z", std::nullopt},
      {"a mount of unknown device fences what lies below it", {{real / "net", std::nullopt}},
       dir / "home/u/net/z", std::nullopt},
      {"a local mount nested in a fenced one is walked", {{real, other_device}},
       dir / "home/u/Documents", dir / "home/u/Documents/local/z"},
      {"but the fenced mount point itself is not", {{real, other_device}}, dir / "home/u", std::nullopt},
  };
  for (const auto& c : cases) {
    auto s = search({c.root});
    s.fenced = c.fenced;
    EXPECT_EQ(discover_game_folder(s), c.found) << c.name;
  }
}
#endif

TEST(DriveRoots, SkippedNamesIgnoreCaseAndInvalidBytes) {
  EXPECT_TRUE(is_skipped_folder_name("SYSTEM VOLUME INFORMATION"));
  // The second byte is not UTF-8; ignoring letter case must cope with such names, which Linux
  // allows.
  EXPECT_TRUE(is_skipped_folder_name("$\xff"));
  EXPECT_FALSE(is_skipped_folder_name("windows.old"));
  EXPECT_FALSE(is_skipped_folder_name("Games"));
}

}  // namespace
}  // namespace velmo
