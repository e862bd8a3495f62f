// Writing a release into temporary install folders from real archives: which entries a release
// may install, the order they are written in, a file replaced while its old copy is in use,
// the swap of the running launcher, and whole updates from the loopback server standing in for
// the code-hosting service, down to the relaunch of a fake launcher and the exit request.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "process/recording_sink.hpp"
#include "settings/config_file.hpp"
#include "support/digest.hpp"
#include "support/fake_programs.hpp"
#include "support/entry_name_cases.hpp"
#include "support/temp_dir.hpp"
#include "support/test_release_hosts.hpp"
#include "support/tls_server.hpp"
#include "support/zip_builder.hpp"
#include "updater/apply_update.hpp"

namespace velmo::updater {
namespace {

namespace fs = std::filesystem;
using test::read_text;
using test::ZipBuilder;

platform::File file_of(const std::string& bytes) {
  platform::File f;
  EXPECT_FALSE(platform::File::create_anonymous_temp(f));
  EXPECT_FALSE(f.write_all(std::as_bytes(std::span(bytes.data(), bytes.size()))));
  EXPECT_FALSE(f.seek_start());
  return f;
}

std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::string text_of(platform::File& file) {
  EXPECT_FALSE(file.seek_start());
  std::string out;
  std::array<std::byte, 4096> buffer;
  for (size_t got = 0; !file.read(buffer, got) && got > 0;) out.append(reinterpret_cast<const char*>(buffer.data()), got);
  return out;
}

platform::FileError refused() { return platform::FileError{13, "Permission denied"}; }

TEST(ReleaseEntryPath, TakesOnlyTheReleasesOwnFiles) {
  struct Case {
    const char* name;
    std::optional<const char*> path;
  };
  for (auto [name, path] : std::initializer_list<Case>{
           {"velmo.exe", "velmo.exe"},
           {"taverin.exe", "taverin.exe"},
           {"velmo-launcher.exe", "velmo-launcher.exe"},
           {"./velmo.exe", "velmo.exe"},
           {"././README.md", "README.md"},
           {"pipeline-recipes.bin", "pipeline-recipes.bin"},
           {"scripts\\ui\\menu.lua", "scripts/ui/menu.lua"},
           {"scripts//ui/menu.lua", "scripts/ui/menu.lua"},
           {"licenses/fmt/LICENSE.txt", "licenses/fmt/LICENSE.txt"},
           {"shader-replace/a.bin", "shader-replace/a.bin"},
           {"../velmo.exe", std::nullopt},
           {"scripts/../velmo.exe", std::nullopt},
           {"scripts/./menu.lua", std::nullopt},
           {"/velmo.exe", std::nullopt},
           {"\\scripts\\menu.lua", std::nullopt},
           {"C:/scripts/menu.lua", std::nullopt},
           {"C:velmo.exe", std::nullopt},
           {"mods/a.lua", std::nullopt},
           {"SCRIPTS/menu.lua", std::nullopt},
           {"Velmo.exe", std::nullopt},
           {"VELMO.EXE", std::nullopt},
           {"notes.txt", std::nullopt},
           {"scripts", std::nullopt},
           {"scripts/", std::nullopt},
           {"scripts/ui\\", std::nullopt},
           {"./", std::nullopt},
           {"", std::nullopt},
       }) {
    auto got = release_entry_path(name);
    if (path) {
      ASSERT_TRUE(got) << name;
      EXPECT_EQ(got->generic_string(), *path) << name;
    } else {
      EXPECT_EQ(got, std::nullopt) << name << " -> " << got->generic_string();
    }
  }
}

TEST(ReleaseEntryPath, FollowsTheArchiveNameRuleInEveryPart) {
  for (const auto& c : test::entry_name_cases()) {
    auto got = release_entry_path(c.name);
    if (c.path) {
      ASSERT_TRUE(got) << c.name;
      EXPECT_EQ(test::generic_text(*got), *c.path) << c.name;
    } else {
      EXPECT_EQ(got, std::nullopt) << c.name << " -> " << got->generic_string();
    }
  }
  EXPECT_EQ(release_entry_path("licenses/D:/x.txt"), std::nullopt);
}

TEST(ReadReleaseArchive, KeepsTheLauncherApartAndTheFilesInArchiveOrder) {
  auto archive = ZipBuilder()
                     .folder("scripts/")
                     .file("scripts/menu.lua", "menu")
                     .file("./velmo-launcher.exe", "launcher 1")
                     .file("notes.txt", "not ours")
                     .link("licenses/link", "/etc/passwd")
                     .file("./velmo.exe", "core")
                     .file("velmo-launcher.exe", "launcher 2")
                     .bytes();
  auto content = read_release_archive(file_of(archive));
  ASSERT_TRUE(content) << content.error().text();
  std::vector<std::pair<std::string, std::string>> files;
  for (auto& f : content->files) {
    files.emplace_back(f.path.generic_string(), text_of(f.content));
    EXPECT_EQ(f.size, files.back().second.size());
    EXPECT_EQ(f.sha256, test::sha256_hex(files.back().second));
  }
  EXPECT_EQ(files, (std::vector<std::pair<std::string, std::string>>{
                       {"scripts/menu.lua", "menu"}, {"licenses/link", "/etc/passwd"}, {"velmo.exe", "core"}}));
  ASSERT_TRUE(content->launcher);
  EXPECT_EQ(text_of(content->launcher->content), "launcher 2");

  auto launcher_only = read_release_archive(file_of(ZipBuilder().file("velmo-launcher.exe", "l").bytes()));
  ASSERT_TRUE(launcher_only);
  EXPECT_TRUE(launcher_only->files.empty());
}

TEST(ReadReleaseArchive, RefusesWhatIsNoReleaseOrTooLarge) {
  auto none = read_release_archive(file_of(ZipBuilder().file("mods/a.lua", "x").folder("scripts/").bytes()));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "Downloaded release archive contained no Velmo files");

  auto broken = read_release_archive(file_of("not a zip archive at all"));
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().text().starts_with("Opening downloaded ZIP archive: ")) << broken.error().text();

  auto large = read_release_archive(file_of(
      ZipBuilder().file("velmo.exe", "core").file("scripts/big.bin", std::string(kReleaseMemberLimit + 1, '\0')).bytes()));
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().text(), "Archive member scripts/big.bin exceeds size limit");
}

// Each member is streamed to a file of its own and counted as it comes, so the cap on all of
// them holds however many members share it.
TEST(ReadReleaseArchive, StreamsEveryMemberUnderItsOwnAndTheTotalCap) {
  const std::string a(3000, 'a'), b(3000, 'b');
  auto archive = ZipBuilder().file("velmo.exe", a).file("scripts/b.bin", b).file("README.md", "r").bytes();
  auto fits = read_release_archive(file_of(archive), {.member = 3000, .total = 6001});
  ASSERT_TRUE(fits) << fits.error().text();
  EXPECT_EQ(text_of(fits->files[0].content), a);
  EXPECT_EQ(text_of(fits->files[1].content), b);

  auto total = read_release_archive(file_of(archive), {.member = 3000, .total = 6000});
  ASSERT_FALSE(total);
  EXPECT_EQ(total.error().text(), "The release archive unpacks to more than 6000 bytes");
}

// Fails the renames whose turn is listed (1 for the first rename), and checks at every rename
// that the old content is still at the target or at its ".old" name.
struct RenameSeam {
  std::set<int> failing;
  fs::path target;
  std::string old_bytes;
  int turn = 0;
  std::vector<std::string> missing_at;

  FileOps ops() {
    return FileOps{.rename = [this](const fs::path& from, const fs::path& to) {
      check_old_kept("before rename " + std::to_string(turn + 1));
      if (failing.count(++turn)) return refused();
      auto e = platform::rename_replace(from, to);
      check_old_kept("after rename " + std::to_string(turn));
      return e;
    }};
  }
  void check_old_kept(const std::string& when) {
    auto holds = [&](const fs::path& p) { return fs::exists(p) && read_text(p) == old_bytes; };
    fs::path old = target;
    old += ".old";
    if (!holds(target) && !holds(old) && !(fs::exists(target) && read_text(target) == "new")) {
      missing_at.push_back(when);
    }
  }
};

TEST(ReplaceFile, LeavesTheTargetWholeWhicheverRenameFails) {
  // Renames: 1 the new file over the target, 2 the target to ".old", 3 the new file into place
  // again, 4 ".old" back.
  struct Case {
    std::set<int> failing;
    std::string error;  // empty: success
    std::string target_after;
    bool old_after;
  };
  for (const auto& c : std::vector<Case>{
           {{}, "", "new", false},
           {{1}, "", "new", false},
           {{1, 2}, "Could not replace {} \u2014 close Velmo / the game before updating: Permission denied (os error 13)", "old", false},
           {{1, 3}, "Replacing {}: Permission denied (os error 13)", "old", false},
       }) {
    test::TempDir dir;
    auto target = dir.write("velmo.exe", "old");
    RenameSeam seam{.failing = c.failing, .target = target, .old_bytes = "old"};
    auto r = replace_file(target, "new", seam.ops());
    std::string shown = "failing renames " + std::to_string(c.failing.size());
    if (c.error.empty()) {
      EXPECT_TRUE(r) << shown << ": " << r.error().text();
    } else {
      ASSERT_FALSE(r) << shown;
      EXPECT_EQ(r.error().text(), fmt::format(fmt::runtime(c.error), target.string())) << shown;
    }
    EXPECT_EQ(read_text(target), c.target_after) << shown;
    EXPECT_EQ(fs::exists(dir / "velmo.exe.old"), c.old_after) << shown;
    EXPECT_EQ(listing(dir.path()).size(), 1u) << shown << ": no temporary file is left";
    EXPECT_TRUE(seam.missing_at.empty()) << shown << ": " << seam.missing_at.front();
  }
}

TEST(ReplaceFile, KeepsBothCopiesWhenTheOldFileCannotComeBack) {
  test::TempDir dir;
  auto target = dir.write("velmo.exe", "old");
  RenameSeam seam{.failing = {1, 3, 4}, .target = target, .old_bytes = "old"};
  auto r = replace_file(target, "new", seam.ops());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Replacing " + target.string() + ": Permission denied (os error 13)");
  EXPECT_TRUE(seam.missing_at.empty()) << seam.missing_at.front();
  // Neither copy is deleted: the old one under ".old", the new one in the temporary file.
  EXPECT_EQ(read_text(dir / "velmo.exe.old"), "old");
  auto files = listing(dir.path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].starts_with(".tmp")) << files[0];
  EXPECT_EQ(read_text(dir / files[0]), "new");
}

TEST(ReplaceFile, CreatesTheFoldersOfANewFileAndKeepsAnOldFilesRights) {
  test::TempDir dir;
  auto nested = dir / "scripts/ui/menu.lua";
  ASSERT_TRUE(replace_file(nested, "menu"));
  EXPECT_EQ(read_text(nested), "menu");

  auto exe = dir.write("velmo-launcher.exe", "old");
  fs::permissions(exe, fs::perms::owner_all | fs::perms::group_read);
  ASSERT_TRUE(replace_file(exe, "new"));
  EXPECT_EQ(fs::status(exe).permissions(), fs::perms::owner_all | fs::perms::group_read);

  // A target whose rename fails while nothing stands there yet cannot be moved aside.
  auto missing = dir / "LICENSE";
  auto r = replace_file(missing, "x", FileOps{.rename = [](const fs::path&, const fs::path&) { return refused(); }});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Replacing " + missing.string() + ": Permission denied (os error 13)");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"scripts/ui/menu.lua", "velmo-launcher.exe"}));

  EXPECT_EQ(replace_file("velmo.exe", "x").error().text(), "Missing destination parent directory");
}

TEST(SwapLauncherExe, OneRenamePutsTheNewLauncherInPlaceWhereTheSystemAllowsIt) {
  test::TempDir dir;
  auto running = dir.write("velmo-launcher.exe", "running");
  fs::permissions(running, fs::perms::owner_all);
  std::vector<std::pair<std::string, std::string>> renames;
  FileOps ops{.rename = [&](const fs::path& from, const fs::path& to) {
                renames.emplace_back(from.filename().string(), to.filename().string());
                return platform::rename_replace(from, to);
              },
              .rename_over_running = true};
  ASSERT_TRUE(swap_launcher_exe(running, "updated", ops));
  EXPECT_EQ(read_text(running), "updated");
  EXPECT_EQ(fs::status(running).permissions(), fs::perms::owner_all);
  EXPECT_EQ(renames, (std::vector<std::pair<std::string, std::string>>{{"velmo-launcher.exe.new", "velmo-launcher.exe"}}));
  EXPECT_FALSE(fs::exists(dir / "velmo-launcher.exe.new"));
  EXPECT_FALSE(fs::exists(dir / "velmo-launcher.exe.old"));

  int turn = 0;
  FileOps failing{.rename = [&](const fs::path&, const fs::path&) { return ++turn, refused(); }, .rename_over_running = true};
  auto r = swap_launcher_exe(running, "newer", failing);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Installing updated " + running.string() + ": Permission denied (os error 13)");
  EXPECT_EQ(read_text(running), "updated");
  EXPECT_FALSE(fs::exists(dir / "velmo-launcher.exe.new"));
}

TEST(SwapLauncherExe, TwoRenamesKeepTheRunningOneAsOld) {
  test::TempDir dir;
  auto running = dir.write("velmo-launcher.exe", "running");
  fs::permissions(running, fs::perms::owner_all);
  FileOps two{.rename_over_running = false};
  ASSERT_TRUE(swap_launcher_exe(running, "updated", two));
  EXPECT_EQ(read_text(running), "updated");
  EXPECT_EQ(fs::status(running).permissions(), fs::perms::owner_all);
  EXPECT_EQ(read_text(dir / "velmo-launcher.exe.old"), "running");
  EXPECT_FALSE(fs::exists(dir / "velmo-launcher.exe.new"));

  // A second update replaces the first one's ".old" copy.
  ASSERT_TRUE(swap_launcher_exe(running, "newer", two));
  EXPECT_EQ(read_text(running), "newer");
  EXPECT_EQ(read_text(dir / "velmo-launcher.exe.old"), "updated");
}

TEST(SwapLauncherExe, AFailedMoveLeavesTheRunningLauncherInPlace) {
  for (int failing : {1, 2}) {
    test::TempDir dir;
    auto running = dir.write("velmo-launcher.exe", "running");
    int turn = 0;
    FileOps ops{.rename = [&](const fs::path& from, const fs::path& to) {
                  return ++turn == failing ? refused() : platform::rename_replace(from, to);
                },
                .rename_over_running = false};
    auto r = swap_launcher_exe(running, "updated", ops);
    ASSERT_FALSE(r) << failing;
    EXPECT_EQ(read_text(running), "running") << failing;
    if (failing == 1) {
      EXPECT_EQ(r.error().text(), "Backing up running launcher in " + dir.path().string() +
                                      " before replacement: Permission denied (os error 13)");
      EXPECT_EQ(read_text(dir / "velmo-launcher.exe.new"), "updated");  // for the next start's clean-up
    } else {
      EXPECT_EQ(r.error().text(), "Installing updated " + running.string() + ": Permission denied (os error 13)");
      EXPECT_FALSE(fs::exists(dir / "velmo-launcher.exe.new"));
      EXPECT_FALSE(fs::exists(dir / "velmo-launcher.exe.old"));
    }
  }
  EXPECT_EQ(swap_launcher_exe("velmo-launcher.exe", "x").error().text(),
            "Current launcher path has no parent directory");
}

TEST(InstallReleaseFiles, WritesTheCoreFirstThenTheRestWithTheirFolders) {
  test::TempDir dir;
  auto archive = ZipBuilder()
                     .file("scripts/ui/menu.lua", "menu")
                     .file("README.md", "readme")
                     .file("./velmo.exe", "core")
                     .file("velmo-launcher.exe", "launcher")
                     .bytes();
  std::vector<std::string> order;
  FileOps ops{.rename = [&](const fs::path& from, const fs::path& to) {
    order.push_back(fs::relative(to, dir.path()).generic_string());
    return platform::rename_replace(from, to);
  }};
  auto installed = install_release_files(file_of(archive), dir.path(), ops);
  ASSERT_TRUE(installed) << installed.error().text();
  EXPECT_EQ(order, (std::vector<std::string>{"velmo.exe", "scripts/ui/menu.lua", "README.md"}));
  EXPECT_TRUE(installed->core_exe);
  ASSERT_TRUE(installed->launcher);
  EXPECT_EQ(text_of(installed->launcher->content), "launcher");
  EXPECT_EQ(read_text(dir / "scripts/ui/menu.lua"), "menu");
  EXPECT_EQ(listing(dir.path()), (std::vector<std::string>{"README.md", "scripts/ui/menu.lua", "velmo.exe"}));

  auto without_core = install_release_files(file_of(ZipBuilder().file("taverin.exe", "old core").bytes()), dir.path());
  ASSERT_TRUE(without_core);
  EXPECT_FALSE(without_core->core_exe);
  EXPECT_FALSE(without_core->launcher);
}

TEST(InstallReleaseFiles, ACoreInUseStopsTheUpdateBeforeAnythingElseIsWritten) {
  test::TempDir dir;
  auto core = dir.write("velmo.exe", "running core");
  auto archive = ZipBuilder().file("scripts/menu.lua", "menu").file("velmo.exe", "core").bytes();
  // The running core can be neither replaced nor moved.
  FileOps ops{.rename = [&](const fs::path& from, const fs::path& to) {
    if (to == core || from == core) return refused();
    return platform::rename_replace(from, to);
  }};
  auto installed = install_release_files(file_of(archive), dir.path(), ops);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().text(), "Could not replace " + core.string() +
                                          " \u2014 close Velmo / the game before updating: Permission denied (os error 13)");
  EXPECT_EQ(listing(dir.path()), std::vector<std::string>{"velmo.exe"});
  EXPECT_EQ(read_text(core), "running core");
}

const std::string kLatestPath = "/repos/velmo-launcher/velmo/releases/latest";
const std::string kDownloads = "https://github.com/velmo-launcher/velmo/releases/download/";

class RecordingExit : public ExitRequest {
 public:
  void request_exit(int code) override {
    std::lock_guard lock(mutex_);
    codes_.push_back(code);
  }
  std::vector<int> codes() const {
    std::lock_guard lock(mutex_);
    return codes_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<int> codes_;
};

// An install folder with the fake launcher running from it and a release on the loopback server.
class ApplyUpdate : public ::testing::Test {
 protected:
  void SetUp() override { running = test::install_fake("fake_platform_launcher", install, "velmo-launcher.exe"); }

  // The release's launcher: the fake one, told apart by what follows its program.
  static std::string release_launcher() {
    auto bytes = read_file_bytes(test::fake_program("fake_platform_launcher"));
    EXPECT_TRUE(bytes);
    return *bytes + "\nrelease 2.1.5";
  }

  void publish(std::string tag, const std::string& archive) {
    std::string base = kDownloads + tag + "/";
    server.on(kLatestPath, test::Reply::text(fmt::format(
                               R"({{"tag_name":"{}","assets":[{{"name":"velmo-win64.zip","size":{},"browser_download_url":"{}velmo-win64.zip"}},)"
                               R"({{"name":"SHA256SUMS.txt","size":80,"browser_download_url":"{}SHA256SUMS.txt"}}]}})",
                               tag, archive.size(), base, base)));
    std::string route = base.substr(std::string_view("https://").size());
    server.on(route + "velmo-win64.zip", test::Reply::text(archive));
    server.on(route + "SHA256SUMS.txt", test::Reply::text(test::sha256_hex(archive) + "  velmo-win64.zip\n"));
  }

  UpdateSeams seams() {
    return UpdateSeams{.running_exe = [this] { return std::optional(running); },
                       .cache = &cache,
                       .hosts = &test::kTestReleaseHosts,
                       .file_ops = ops};
  }
  Result<UpdateInfo> update(const fs::path& taverin_exe) {
    return apply_update(App{events, nullptr, exits}, state, taverin_exe, seams());
  }

  // The relaunched fake launcher's record: its working folder, then its arguments.
  static std::string relaunch_record(const fs::path& folder) {
    auto record = folder / "launcher-record.txt";
    for (int i = 0; i < 2000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return fs::exists(record) ? read_text(record) : "(not started)";
  }

  void write_configured_core(const fs::path& core) {
    Config config = default_config(data);
    config.paths.taverinExe = core.string();
    ASSERT_TRUE(write_config(config, data));
  }
  std::string configured_core() {
    auto config = load_config(data);
    EXPECT_TRUE(config) << config.error().text();
    return config ? config->paths.taverinExe : "";
  }

  test::TlsServer server;
  test::ScopedHttpSeam seam{server.seam()};
  std::chrono::steady_clock::time_point now{};
  ReleaseCheckCache cache{[this] { return now; }};
  test::TempDir dir;
  fs::path data = dir / "data";
  fs::path install = dir / "Velmo";
  fs::path running;
  FileOps ops;
  std::shared_ptr<test::RecordingSink> events = std::make_shared<test::RecordingSink>();
  std::shared_ptr<RecordingExit> exits = std::make_shared<RecordingExit>();
  Launcher state = Launcher::create(data);
};

TEST_F(ApplyUpdate, InstallsTheReleaseSwapsTheLauncherAndStartsIt) {
  auto core = dir.write("Velmo/velmo.exe", "old core");
  publish("v2.1.5", ZipBuilder()
                        .file("scripts/ui/menu.lua", "menu")
                        .file("velmo.exe", "new core")
                        .file("notes.txt", "not ours")
                        .file("velmo-launcher.exe", release_launcher())
                        .bytes());
  auto updated = update(core);
  ASSERT_TRUE(updated) << updated.error().text();
  EXPECT_EQ(updated->latest_version, "2.1.5");

  EXPECT_EQ(read_text(core), "new core");
  EXPECT_EQ(read_text(install / "scripts/ui/menu.lua"), "menu");
  EXPECT_EQ(read_text(running), release_launcher());
  // One rename put it in place: no moment without a launcher, and no ".old" copy left behind.
  EXPECT_FALSE(fs::exists(install / "velmo-launcher.exe.old"));

  // The new launcher runs in its folder without arguments; this one asked to end with 0.
  EXPECT_EQ(relaunch_record(install), install.string() + "\n");
  EXPECT_EQ(exits->codes(), std::vector<int>{0});
  // The archive downloaded into the install folder is gone; nothing of the release but its files.
  EXPECT_EQ(listing(install),
            (std::vector<std::string>{"launcher-record.txt", "scripts/ui/menu.lua", "velmo-launcher.exe", "velmo.exe"}));

  std::vector<std::string> stages;
  for (const auto& p : events->payloads("update-progress")) {
    if (stages.empty() || stages.back() != p["stage"]) stages.push_back(p["stage"]);
    EXPECT_FALSE(p.contains("fallback")) << p.dump();
  }
  EXPECT_EQ(stages, (std::vector<std::string>{"checking", "downloading", "verifying", "installing", "restarting"}));
  auto progress = events->payloads("update-progress");
  EXPECT_EQ(progress[progress.size() - 2].dump(),
            R"({"stage":"installing","message":"Installing Velmo v2.1.5…","bytes":0,"total":null})");
  EXPECT_EQ(progress.back().dump(),
            R"({"stage":"restarting","message":"Updated to v2.1.5 — restarting Velmo…","bytes":0,"total":null})");
  // The notes on where the archive came from are for the log only.
  EXPECT_EQ(read_text(data / "logs/launcher.log"),
            "[updater] SHA256SUMS.txt of v2.1.5 from GitHub\n"
            "[updater] velmo-win64.zip of v2.1.5 from GitHub, SHA-256 checked against the SHA256SUMS.txt of GitHub\n");
}

TEST_F(ApplyUpdate, ALauncherStartedElsewhereAlsoRenewsTheInstallFoldersCopyAndStartsThat) {
  auto elsewhere = dir / "Downloads";
  running = test::install_fake("fake_platform_launcher", elsewhere, "velmo-launcher.exe");
  auto core = dir.write("Velmo/velmo.exe", "old core");
  publish("v2.1.5", ZipBuilder().file("velmo-launcher.exe", release_launcher()).bytes());
  auto updated = update(core);
  ASSERT_TRUE(updated) << updated.error().text();
  EXPECT_EQ(read_text(running), release_launcher());
  EXPECT_EQ(read_text(install / "velmo-launcher.exe"), release_launcher());
  EXPECT_EQ(relaunch_record(install), install.string() + "\n");
  EXPECT_FALSE(fs::exists(elsewhere / "launcher-record.txt"));
  EXPECT_EQ(exits->codes(), std::vector<int>{0});
}

TEST_F(ApplyUpdate, TheFormerCoreGoesOnceTheNewOneStandsBesideItAndTheConfigurationFollows) {
  struct Case {
    const char* configured;  // relative to the test folder
    bool deletion_fails;
    bool former_stays;
    const char* configured_after;
  };
  for (const auto& c : std::vector<Case>{
           {"Velmo/taverin.exe", false, false, "Velmo/velmo.exe"},
           {"Velmo/taverin.exe", true, true, "Velmo/taverin.exe"},
           {"Other/taverin.exe", false, false, "Other/taverin.exe"},
       }) {
    SCOPED_TRACE(std::string(c.configured) + (c.deletion_fails ? ", deletion fails" : ""));
    cache.forget_release();
    auto former = dir.write("Velmo/taverin.exe", "former core");
    dir.write("Other/taverin.exe", "another core");
    write_configured_core(dir / c.configured);
    ops.remove = [&](const fs::path& p) {
      if (c.deletion_fails && p == former) return refused();
      std::error_code ec;
      fs::remove(p, ec);
      return platform::FileError{};
    };
    publish("v2.1.5", ZipBuilder().file("velmo.exe", "new core").bytes());
    auto updated = update(former);
    ASSERT_TRUE(updated) << updated.error().text();
    EXPECT_EQ(read_text(install / "velmo.exe"), "new core");
    EXPECT_EQ(fs::exists(former), c.former_stays);
    EXPECT_EQ(configured_core(), (dir / c.configured_after).string());
    fs::remove(install / "velmo.exe");
  }
}

TEST_F(ApplyUpdate, ASecondCallOrARunningGameIsRefusedAtOnceAndTheCheckKept) {
  publish("v2.1.5", ZipBuilder().file("velmo.exe", "new core").bytes());
  ASSERT_TRUE(check_latest_release(cache, test::kTestReleaseHosts));
  {
    auto busy = state.operation_lock->try_take(Operation::self_install);
    ASSERT_TRUE(busy);
    auto refused = update({});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), "Velmo is being installed: wait until it ends, then try again.");
  }
  ASSERT_TRUE(state.process->with([](ProcessSlot& slot) { slot.kind = static_cast<std::uint8_t>(Kind::play); }));
  auto playing = update({});
  ASSERT_FALSE(playing);
  EXPECT_EQ(playing.error().text(), "Stop Velmo before installing an update");
  // Neither refusal forgot the checked release, nor asked anything.
  ASSERT_TRUE(check_latest_release(cache, test::kTestReleaseHosts));
  EXPECT_EQ(server.request_count(), 1u);
  EXPECT_FALSE(fs::exists(install / "velmo.exe"));
  EXPECT_TRUE(exits->codes().empty());
}

TEST_F(ApplyUpdate, AFailureAfterTheCheckForgetsTheRelease) {
  // Nothing newer.
  publish("v2.1.4", ZipBuilder().file("velmo.exe", "same core").bytes());
  auto current = update({});
  ASSERT_FALSE(current);
  EXPECT_EQ(current.error().text(), "Velmo v2.1.4 is already up to date");
  ASSERT_TRUE(check_latest_release(cache, test::kTestReleaseHosts));
  EXPECT_EQ(server.request_count(), 2u);

  // An archive that is no release.
  cache.forget_release();
  publish("v2.1.5", ZipBuilder().file("mods/a.lua", "x").bytes());
  auto foreign = update({});
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error().text(), "Downloaded release archive contained no Velmo files");
  auto asked = server.request_count();
  ASSERT_TRUE(check_latest_release(cache, test::kTestReleaseHosts));
  EXPECT_EQ(server.request_count(), asked + 1);
  EXPECT_EQ(listing(install), std::vector<std::string>{"velmo-launcher.exe"});

  // A new launcher that cannot be started: the files stay written, and this one goes on.
  cache.forget_release();
  publish("v2.1.5", ZipBuilder().file("velmo.exe", "new core").bytes());
  UpdateSeams failing = seams();
  failing.start = [](const fs::path&, const std::vector<fs::path>&, const fs::path&) {
    return platform::StartError{2, "No such file or directory"};
  };
  auto not_started = apply_update(App{events, nullptr, exits}, state, {}, failing);
  ASSERT_FALSE(not_started);
  EXPECT_EQ(not_started.error().text(),
            "Relaunching " + running.string() + ": No such file or directory (os error 2)");
  EXPECT_EQ(read_text(install / "velmo.exe"), "new core");
  EXPECT_TRUE(exits->codes().empty());
  asked = server.request_count();
  ASSERT_TRUE(check_latest_release(cache, test::kTestReleaseHosts));
  EXPECT_EQ(server.request_count(), asked + 1);
}

}  // namespace
}  // namespace velmo::updater
