/*
 * Checks how the launcher decides whether to offer installing itself and which folder it would
 * use. A probe collects facts through replaceable sources into one location value; the status, the
 * choice of folder and the free-space answer are then derived from it. Most tests build a small PC
 * inside a temporary folder and feed its paths to the probe, so the state of the real machine does
 * not decide the result. The Windows path rules run as plain text on any system, while the drive
 * list and the free space are asked of the real one.
 */
#include "selfinstall/install_location.hpp"

#include <map>

#include <gtest/gtest.h>

#include "main/release_hosts.hpp"
#include "main/text.hpp"
#include "platform/disk_space.hpp"
#include "support/temp_dir.hpp"

namespace velmo::selfinstall {
namespace {
namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// A PC in a folder: a home (the system drive's stand-in), one drive, a system temporary
// folder, the environment as given and the launcher wherever the test puts it.
struct Pc {
  // Declared first because the home folder and the drive below are built from it.
  test::TempDir dir;
  fs::path home = dir / "home";
  // Empty until launcher() runs. While it is empty the sources report no executable, which makes
  // the probe fail.
  fs::path exe;
  std::map<std::string, std::string> env;
  bool has_system_root = true;
  // The sizes are invented small numbers that are easy to find again in the JSON answer: 5 bytes
  // free of 9.
  std::vector<DriveInfo> drives = {DriveInfo{dir.path(), 5, 9}};

  Pc() { fs::create_directories(home); }

  // Writes the launcher and puts the named files into the same folder. Those neighbours decide the
  // status by name, so their content is arbitrary. A second call would move the PC's launcher but
  // leave the earlier files in place.
  fs::path launcher(std::string_view relative, std::initializer_list<std::string_view> beside = {}) {
    exe = dir.write(relative, "launcher");
    for (std::string_view name : beside) dir.write(path_text(fs::path(relative).parent_path() / name), "x");
    return exe;
  }

  // The functions capture this object and read its fields when called, so the PC must outlive the
  // sources. Changes to the environment, the drives or the launcher show up even in sources made
  // earlier.
  LocationSources sources() const {
    LocationSources s;
    s.executable = [this]() -> std::optional<fs::path> {
      if (exe.empty()) return std::nullopt;
      return exe;
    };
    s.env = [this](const std::string& name) -> std::optional<std::string> {
      auto it = env.find(name);
      // A variable that is not set gives nothing, while one set to "" gives an empty string. The
      // probe has to cope with both, so the two stay distinct here.
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    s.system_temp = [this] { return std::optional<fs::path>(dir / "systemp"); };
    s.system_drive_root = [this]() -> std::optional<fs::path> {
      if (!has_system_root) return std::nullopt;
      // The home folder plays the system drive's root, which makes home/Velmo the default install
      // folder.
      return home;
    };
    s.local_app_data = [this] { return std::optional<fs::path>(home / ".local/share"); };
    s.fixed_drives = [this] { return drives; };
    return s;
  }

  SelfInstallStatus status(const std::string& install_dir = "") const {
    auto location = probe_launcher_location(install_dir, sources());
    // An EXPECT is used because a fatal assertion returns without a value and cannot stand in a
    // function that returns one. The error text is evaluated only on failure, so error() is not
    // called on a good result.
    EXPECT_TRUE(location) << location.error().text();
    return location ? self_install_status(*location) : SelfInstallStatus{};
  }
};

// Folds state, mode and place into one short text, for example "offer download in place", so a
// table row can state the whole outcome. A missing mode adds nothing.
std::string described(const SelfInstallStatus& s) {
  std::string out = s.state;
  if (s.mode) out += *s.mode == SelfInstallMode::copy ? " copy" : " download";
  if (s.inPlace) out += " in place";
  return out;
}

// The rows also fix which rule wins. The core beside the launcher outranks the temporary folder,
// so zip3 gives "offer copy" where zip1 gives "extractZip". The default folder without the core
// still gets an offer, but as a download into that same folder.
TEST(SelfInstallStatus, TheEightRowsOnFixtureFolders) {
  struct Case {
    const char* what;
    const char* exe;
    std::initializer_list<std::string_view> beside;
    const char* expected;
  } cases[] = {
      {"installed in the default folder", "home/Velmo/velmo-launcher.exe", {"taverin.exe"}, "installed"},
      {"installed, the core renamed by an update", "home/Velmo/velmo-launcher.exe", {"velmo.exe"}, "installed"},
      {"the default folder without the core", "home/Velmo/velmo-launcher.exe", {}, "offer download in place"},
      {"an extracted release", "Downloads/velmo-2.1.4/velmo-launcher.exe", {"taverin.exe"}, "offer copy"},
      // The copy takes the release's files by their exact names, so the offer does too.
      {"an extracted release, upper case", "Downloads/velmo-2.1.4/VELMO-LAUNCHER.EXE", {"taverin.exe"}, "skip"},
      {"an extracted updated release", "Downloads/v/velmo-launcher.exe", {"velmo.exe"}, "offer copy"},
      {"another program beside the core", "Games/core/launcher-old.exe", {"taverin.exe"}, "skip"},
      {"a portable setup", "Games/velmo-launcher.exe", {"launcher-config.json"}, "skip"},
      {"an archive opened in the system's temporary folder", "systemp/zip1/velmo-launcher.exe", {}, "extractZip"},
      {"an archive opened under TEMP", "wintemp/zip2/velmo-launcher.exe", {}, "extractZip"},
      {"a launcher by itself", "Downloads/velmo-launcher.exe", {}, "offer download"},
      {"the core makes an opened archive an extracted one", "systemp/zip3/velmo-launcher.exe", {"taverin.exe"},
       "offer copy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pc pc;
    // Adds a second temporary folder next to the system's own, so the rows under wintemp are
    // recognised through the variable alone.
    pc.env["TEMP"] = (pc.dir / "wintemp").string();
    // An empty variable must not turn into a temporary folder, or launchers elsewhere could be
    // taken for opened archives.
    pc.env["TMP"] = "";
    pc.launcher(c.exe, c.beside);
    SelfInstallStatus s = pc.status();
    EXPECT_EQ(described(s), c.expected);
    // Both folders are filled in for every row, including those where nothing is offered.
    EXPECT_EQ(s.defaultDir, pc.home / "Velmo");
    EXPECT_EQ(s.currentDir, pc.exe.parent_path());
  }
}

TEST(SelfInstallStatus, TheConfiguredFolderCountsAsInstalledAndNoDriveMeansNoOffer) {
  Pc pc;
  // Outside the default folder the core's presence only makes this an extracted release, so the
  // first answer is a copy.
  pc.launcher("D/Games/Velmo Here/velmo-launcher.exe", {"taverin.exe"});
  EXPECT_EQ(described(pc.status()), "offer copy");
  // The configured folder is written with a trailing slash, which must not keep it from matching
  // the launcher's folder.
  EXPECT_EQ(described(pc.status((pc.dir / "D/Games/Velmo Here/").string())), "installed");

  // Without the system drive's root the first drive stands in; without either, nothing.
  pc.has_system_root = false;
  EXPECT_EQ(pc.status().defaultDir, pc.dir.path() / "Velmo");
  // With no root and no drive there is no default folder to propose, so even a complete release is
  // skipped. The JSON then holds an empty string for the folder, not null.
  pc.drives.clear();
  SelfInstallStatus none = pc.status();
  EXPECT_EQ(described(none), "skip");
  EXPECT_EQ(to_json_value(none)["defaultDir"], "");
}

// A build without a release source cannot fetch the launcher's files, so a launcher away from
// them is offered nothing rather than a download that can only fail; a copy still is.
TEST(SelfInstallStatus, ABuildThatCannotDownloadOffersOnlyTheCopy) {
  for (auto [exe, beside, expected] : {std::tuple{"Downloads/velmo-launcher.exe", false, "skip"},
                                       std::tuple{"home/Velmo/velmo-launcher.exe", false, "skip"},
                                       std::tuple{"Downloads/v/velmo-launcher.exe", true, "offer copy"}}) {
    SCOPED_TRACE(exe);
    Pc pc;
    if (beside) {
      pc.launcher(exe, {"taverin.exe"});
    } else {
      pc.launcher(exe);
    }
    LocationSources sources = pc.sources();
    // Set before the probe runs, since the probe carries this fact into the location that the
    // status is derived from.
    sources.can_download = false;
    auto location = probe_launcher_location("", sources);
    ASSERT_TRUE(location) << location.error().text();
    // The second row sits in the default folder without the core. It would otherwise be offered a
    // download in place, and here it becomes "skip".
    EXPECT_EQ(described(self_install_status(*location)), expected);
  }
}

TEST(SelfInstallStatus, AFolderNamedLikeTheConfigurationIsNoPortableSetup) {
  Pc pc;
  pc.launcher("Games/velmo-launcher.exe");
  // Only a regular file of this name marks a portable setup. A folder of the same name leaves the
  // ordinary download offer standing.
  fs::create_directories(pc.dir / "Games/launcher-config.json");
  EXPECT_EQ(described(pc.status()), "offer download");
}

TEST(SelfInstallStatus, TheAnswerOfBootstrapInItsKeyOrderAndTheSkipRecordWhenTheProbeFails) {
  Pc pc;
  pc.launcher("Downloads/x/velmo-launcher.exe", {"taverin.exe"});
  Json j = self_install_answer("", pc.sources());
  // Comparing the dumped text covers the order of the keys as well as their values, because
  // ordered_json keeps keys in insertion order.
  EXPECT_EQ(j.dump(), Json({{"state", "offer"},
                            {"mode", "copy"},
                            {"defaultDir", (pc.home / "Velmo").string()},
                            {"currentDir", (pc.dir / "Downloads/x").string()},
                            {"drives", Json::array({{{"root", pc.dir.path().string()}, {"freeBytes", 5}, {"totalBytes", 9}}})},
                            {"lowSpaceBytes", 1000000000},
                            {"inPlace", false},
                            {"exeName", "velmo-launcher.exe"}})
                          .dump());

  // From here on the sources can no longer name the executable, which is the one failure of the
  // probe tested here.
  pc.exe.clear();
  auto failed = probe_launcher_location("", pc.sources());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().text().starts_with("Locating the launcher's exe: ")) << failed.error().text();
  // The answer turns the probe's error into a complete record with every key present. The drive
  // list is empty although this PC has a drive, since nothing from a failed probe is used.
  EXPECT_EQ(self_install_answer("", pc.sources()),
            Json::parse(R"({"state":"skip","mode":null,"defaultDir":"","currentDir":"","drives":[],)"
                        R"("lowSpaceBytes":1000000000,"inPlace":false,"exeName":""})"));
}

TEST(LauncherLocation, TheProbeListsTheFoldersInOrderAndSkipsEmptyVariables) {
  Pc pc;
  pc.launcher("Downloads/velmo-launcher.exe");
  // None of these folders exist: the probe lists them without looking at the disk. OneDrive is set
  // but empty and therefore drops out of the list.
  pc.env = {{"TEMP", "/t/temp"}, {"TMP", "/t/tmp"}, {"OneDrive", ""}, {"OneDriveConsumer", "/c/od"},
            {"OneDriveCommercial", "/c/work"}};
  auto l = probe_launcher_location("/games/Velmo", pc.sources());
  ASSERT_TRUE(l);
  EXPECT_EQ(l->temp_dirs, (std::vector<fs::path>{pc.dir / "systemp", "/t/temp", "/t/tmp"}));
  // The order is the probe's own. The map above sorts OneDriveCommercial before OneDriveConsumer,
  // yet the consumer folder comes first.
  EXPECT_EQ(l->sync_dirs, (std::vector<fs::path>{"/c/od", "/c/work"}));
  EXPECT_EQ(l->install_dir, fs::path("/games/Velmo"));
  // An empty setting means that no folder is configured, so the optional stays empty and does not
  // hold an empty path.
  EXPECT_FALSE(probe_launcher_location("", pc.sources())->install_dir);
}

TEST(LauncherLocation, TheDrivesAreTheLocalFileSystemsWithTheirSpace) {
  // Asks the real machine, so only facts that hold on any PC are checked: at least one drive,
  // absolute roots and free space within the total.
  auto drives = fixed_drives();
  ASSERT_FALSE(drives.empty());
  for (const DriveInfo& d : drives) {
    EXPECT_TRUE(d.root.is_absolute()) << d.root;
    // These are kernel file systems without disk space of their own, so they must not be offered
    // as a place to install.
    EXPECT_FALSE(d.root.string().starts_with("/proc") || d.root.string().starts_with("/sys")) << d.root;
    EXPECT_LE(d.freeBytes, d.totalBytes) << d.root;
  }
}

// A location as a Windows PC gives it, for the text rules of that style.
LauncherLocation windows_location(std::string exe) {
  // Only text goes in and none of these paths needs to exist, which lets the Windows rules be
  // tested on other systems. The fields not set here keep their defaults.
  LauncherLocation l;
  l.exe = exe;
  l.sync_dirs = {R"(C:\Users\Player\OneDrive)"};
  l.local_app_data = R"(C:\Users\Player\AppData\Local)";
  return l;
}

// "Velmo" is added unless the chosen folder already has that name in any case, so D:\Games\VELMO
// stays as typed. The checks then run on the resulting folder: Programs becomes Programs\Velmo and
// is refused as the old launcher's, while Programs\Velmo2 becomes Programs\Velmo2\Velmo and
// passes. C:Games has a drive but is relative to that drive's current folder, so it is not a full
// path.
TEST(ResolveInstallDir, TheWindowsRulesAndTheirSentences) {
  // Without a lookup function no name is resolved on disk, and the paths are compared purely as
  // text.
  const PathRules rules{PathStyle::windows, {}};
  const std::vector<fs::path> system = {R"(C:\Program Files)", R"(C:\Program Files (x86))", R"(C:\WINDOWS)"};
  const LauncherLocation l = windows_location(R"(D:\Downloads\velmo\velmo-launcher.exe)");
  // Synchronised folders are found in two ways: by lying under a listed folder, like
  // onedrive\Games, or by a folder name in the path, like Dropbox or "OneDrive - Work" on another
  // drive.
  const std::string in_sync = " is in a synchronised folder (OneDrive): the 15 GB shader cache and the saves would be "
                              "uploaded. Choose a folder outside it.";
  struct Case {
    const char* chosen;
    // The mode matters for a target inside the launcher's own folder: a copy into it is refused,
    // but a download to the same place is accepted. The launcher's folder itself is accepted for a
    // copy.
    SelfInstallMode mode;
    std::string expected;  // the folder, or the sentence
  } cases[] = {
      {R"(D:\Games)", SelfInstallMode::download, R"(D:\Games\Velmo)"},
      {R"(D:\Games\VELMO)", SelfInstallMode::download, R"(D:\Games\VELMO)"},
      {R"(D:\Games\Velmo\)", SelfInstallMode::download, R"(D:\Games\Velmo\)"},
      {R"(E:\)", SelfInstallMode::download, R"(E:\Velmo)"},
      {R"(\\nas\games)", SelfInstallMode::download, R"(\\nas\games\Velmo)"},
      {"Games", SelfInstallMode::download, "Choose a full folder path (Games is not one)"},
      {R"(C:Games)", SelfInstallMode::download, "Choose a full folder path (C:Games is not one)"},
      {R"(c:/program files/Tools)", SelfInstallMode::download,
       R"(Velmo cannot be installed in c:/program files/Tools\Velmo: Program Files and Windows' folders need )"
       "administrator rights. Choose a folder of your own."},
      {R"(C:\Users\Player\onedrive\Games)", SelfInstallMode::download, R"(C:\Users\Player\onedrive\Games\Velmo)" + in_sync},
      {R"(D:\Sync\Dropbox\Games)", SelfInstallMode::download, R"(D:\Sync\Dropbox\Games\Velmo)" + in_sync},
      {R"(D:\OneDrive - Work\x)", SelfInstallMode::download, R"(D:\OneDrive - Work\x\Velmo)" + in_sync},
      {R"(C:\Users\Player\AppData\Local\Programs)", SelfInstallMode::download,
       R"(C:\Users\Player\AppData\Local\Programs\Velmo is the old Velmo launcher's folder (v1.5, with its own )"
       "uninstaller): choose another folder."},
      {R"(C:\Users\Player\AppData\Local\Programs\Velmo2)", SelfInstallMode::download,
       R"(C:\Users\Player\AppData\Local\Programs\Velmo2\Velmo)"},
      {R"(D:\Downloads\velmo\sub)", SelfInstallMode::copy,
       R"(D:\Downloads\velmo\sub\Velmo is inside the folder Velmo runs from now: choose another folder.)"},
      {R"(D:\Downloads\velmo\sub)", SelfInstallMode::download, R"(D:\Downloads\velmo\sub\Velmo)"},
      {R"(d:\downloads\VELMO)", SelfInstallMode::copy, R"(d:\downloads\VELMO)"},
  };
  for (const Case& c : cases) {
    auto r = resolve_install_dir(c.chosen, l, c.mode, system, rules);
    EXPECT_EQ(r ? *r : r.error().text(), c.expected) << c.chosen;
  }
}

#ifndef _WIN32
TEST(ResolveInstallDir, TheRulesOfThisSystem) {
  Pc pc;
  pc.launcher("Downloads/velmo/velmo-launcher.exe", {"taverin.exe"});
  auto location = probe_launcher_location("", pc.sources());
  ASSERT_TRUE(location);
  const auto system = system_install_folders();
  // Passes no path rules, so the defaults of the running system apply. The mode defaults to a
  // copy, which is the one that also checks for a target inside the current folder.
  auto resolve = [&](const fs::path& chosen, SelfInstallMode mode = SelfInstallMode::copy) -> std::string {
    auto r = resolve_install_dir(path_text(chosen), *location, mode, system);
    return r ? path_text(*r) : r.error().text();
  };
  EXPECT_EQ(resolve(pc.home / "Games"), (pc.home / "Games/Velmo").string());
  EXPECT_EQ(resolve("games"), "Choose a full folder path (games is not one)");
  // These folders come from the system's own list, so the same refusal covers /usr, /opt, /var and
  // /etc. The message keeps its Windows wording on this platform.
  for (const char* folder : {"/usr/local/games", "/opt", "/var/lib/games", "/etc/x"}) {
    EXPECT_EQ(resolve(folder), fmt::format("Velmo cannot be installed in {}/Velmo: Program Files and Windows' folders "
                                           "need administrator rights. Choose a folder of your own.",
                                           folder));
  }
  // No synchronisation variable is set on this PC, so the folder's name alone leads to the
  // refusal.
  EXPECT_TRUE(resolve(pc.home / "Dropbox").ends_with("is in a synchronised folder (OneDrive): the 15 GB shader cache "
                                                     "and the saves would be uploaded. Choose a folder outside it."));
  // The local application data folder of this PC is home/.local/share, and the old launcher's
  // place is derived from it.
  EXPECT_EQ(resolve(pc.home / ".local/share/Programs"),
            (pc.home / ".local/share/Programs/Velmo").string() +
                " is the old Velmo launcher's folder (v1.5, with its own uninstaller): choose another folder.");
  EXPECT_EQ(resolve(pc.dir / "Downloads/velmo/inner"),
            (pc.dir / "Downloads/velmo/inner/Velmo").string() +
                " is inside the folder Velmo runs from now: choose another folder.");
  // The current folder itself is a folder named like the install folder, here in other case.
  EXPECT_EQ(resolve(pc.dir / "Downloads/velmo"), (pc.dir / "Downloads/velmo").string());
}
#endif

TEST(SelfInstallTarget, TheFreeSpaceOfTheNearestExistingFolderAndNothingMade) {
  Pc pc;
  pc.launcher("Downloads/velmo-launcher.exe");
  // Three levels are missing here, so the free space has to come from the nearest parent that
  // exists, the PC's own folder.
  auto target = install_target(path_text(pc.dir / "not/made/yet"), "", pc.sources(), system_install_folders());
  ASSERT_TRUE(target) << target.error().text();
  EXPECT_EQ((*target)["dir"], (pc.dir / "not/made/yet/Velmo").string());
  ASSERT_TRUE((*target)["freeBytes"].is_number_unsigned());
  auto free = platform::free_space_of_folder(pc.dir.path());
  ASSERT_TRUE(free);
  // Other programs write meanwhile; the same volume answers within a little of it.
  EXPECT_NEAR(static_cast<double>((*target)["freeBytes"].get<std::uint64_t>()), static_cast<double>(*free),
              256.0 * 1024 * 1024);
  // If the first missing level was not created, none of the levels below it can have been either.
  EXPECT_FALSE(fs::exists(pc.dir / "not"));

  auto refused = install_target("relative", "", pc.sources(), system_install_folders());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "Choose a full folder path (relative is not one)");

#ifdef _WIN32
  // A drive that is not there has no folder to ask.
  const std::uint32_t used = platform::logical_drive_mask();
  // Walks from Z (25) down to D (3) and uses the first letter that is free. If all of them are
  // taken, this part checks nothing.
  for (int i = 25; i >= 3; --i) {
    if ((used >> i) & 1u) continue;
    std::string missing = std::string(1, static_cast<char>('A' + i)) + R"(:\Games)";
    auto nowhere = install_target(missing, "", pc.sources(), system_install_folders());
    // An unknown amount of free space is not an error: the folder is still resolved, and freeBytes
    // is null.
    ASSERT_TRUE(nowhere) << nowhere.error().text();
    EXPECT_EQ((*nowhere)["dir"], missing + R"(\Velmo)");
    EXPECT_TRUE((*nowhere)["freeBytes"].is_null());
    break;
  }
#endif

  Pc installed;
  installed.launcher("home/Velmo/velmo-launcher.exe", {"taverin.exe"});
  // The chosen folder is acceptable in itself, so the refusal comes from the launcher's state,
  // which is checked as well as the path.
  auto none = install_target(path_text(installed.dir / "x"), "", installed.sources(), {});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "Velmo is already installed");
}

// Each row is a launcher whose status is "skip" or "extractZip". The status alone would leave the
// player without a reason, so asking for a target must name the rule that blocked the offer.
TEST(SelfInstallTarget, WhenNothingIsOfferedTheAnswerSaysWhy) {
  struct Case {
    const char* exe;
    std::initializer_list<std::string_view> beside;
    bool can_download;
    std::string why;
  } cases[] = {
      {"Downloads/v/VELMO-LAUNCHER.EXE", {"taverin.exe"}, true,
       "Velmo copies itself only as velmo-launcher.exe: give the file that name, then try again."},
      {"Games/velmo-launcher.exe", {"launcher-config.json"}, true,
       "This copy of Velmo keeps its settings beside it (launcher-config.json), so it stays where it is."},
      {"systemp/zip1/velmo-launcher.exe", {}, true,
       "Velmo runs from a temporary folder: extract the whole zip into a folder of its own, then start Velmo from "
       "there."},
      {"Downloads/velmo-launcher.exe", {}, false, std::string(kNoReleaseSource)},
      {"home/Velmo/velmo-launcher.exe", {}, false, std::string(kNoReleaseSource)},
  };
  for (const Case& c : cases) {
    Pc pc;
    pc.launcher(c.exe, c.beside);
    LocationSources sources = pc.sources();
    sources.can_download = c.can_download;
    // A valid folder and an empty list of system folders rule out the path itself as the cause of
    // the error.
    auto refused = install_target(path_text(pc.dir / "x"), "", sources, {});
    ASSERT_FALSE(refused) << c.exe;
    EXPECT_EQ(refused.error().text(), c.why) << c.exe;
  }
}

}  // namespace
}  // namespace velmo::selfinstall
