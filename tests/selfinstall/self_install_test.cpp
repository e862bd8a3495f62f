// The whole self-install: the folder resolved, the files copied or downloaded from the loopback
// server, the configuration left, the installed copy (a fake launcher that records what it was
// given) started, and the exit asked for.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "main/text.hpp"
#include "process/recording_sink.hpp"
#include "process/scoped_env.hpp"
#include "selfinstall/self_install.hpp"
#include "settings/config_file.hpp"
#include "support/digest.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"
#include "support/test_release_hosts.hpp"
#include "support/tls_server.hpp"
#include "support/zip_builder.hpp"

namespace velmo::selfinstall {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::Reply;
using test::TempDir;

// Takes the place of a real exit, which would end the test program. The list shows whether an exit
// was asked for, how often and with which code.
struct RecordedExit : ExitRequest {
  std::vector<int> codes;
  void request_exit(int code) override { codes.push_back(code); }
};

// Binary mode keeps the bytes as they are, so executables can be compared. A file that cannot be
// opened gives an empty string.
std::string read_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A player's home with the launcher somewhere in it; the installed copy records its arguments.
struct Home {
  // Members are initialised in the order of declaration: the folder comes before the paths made
  // from it, the record before its environment variable, and the sink and exit before the app that
  // holds them.
  TempDir dir;
  fs::path home = dir / "home";
  fs::path data = dir / "data";
  fs::path exe;  // the running launcher
  fs::path record = dir / "relaunched.txt";
  // Tells the fake program where to write its arguments; relaunched() reads the same file.
  test::ScopedEnv record_env{"VELMO_FAKE_RECORD", path_text(record)};
  std::shared_ptr<test::RecordingSink> events = std::make_shared<test::RecordingSink>();
  std::shared_ptr<RecordedExit> exit = std::make_shared<RecordedExit>();
  App app{events, nullptr, exit};
  Launcher state = Launcher::create(data);

  // Where the launcher lies, and what a test puts beside it, decides the kind of install: with
  // taverin.exe next to it the files are copied, and alone it has to download a release.
  explicit Home(std::string_view exe_relative) {
    exe = test::install_fake("fake_platform_recorder", home / fs::path(exe_relative).parent_path(),
                             fs::path(exe_relative).filename().string());
    fs::create_directories(data);
  }
  // Starts from the defaults and sets only the core's path. The call inside needs its velmo::
  // because this member hides the free function of the same name.
  void write_config(const std::string& core) {
    Config config = default_config(data);
    config.paths.taverinExe = core;
    ASSERT_TRUE(velmo::write_config(config, data));
  }
  // Reads the file again on every call, so a test sees what was really saved and not a copy held
  // in memory.
  Config config() const { return *load_config(data); }

  // Answers the installer's questions about the machine from the temporary home, so that the real
  // environment, drives and folders have no say. The lambdas hold a pointer to this Home, which
  // must therefore outlive the world it returns.
  SelfInstallWorld world() const {
    SelfInstallWorld w;
    w.sources.executable = [this] { return std::optional<fs::path>(exe); };
    w.sources.env = [](const std::string&) { return std::optional<std::string>(); };
    w.sources.system_temp = [this] { return std::optional<fs::path>(dir / "systemp"); };
    w.sources.system_drive_root = [this] { return std::optional<fs::path>(home); };
    w.sources.local_app_data = [] { return std::optional<fs::path>(); };
    w.sources.fixed_drives = [] { return std::vector<DriveInfo>{}; };
    w.system_folders = {};
    // The version the launcher takes itself to be: it selects the tag v2.1.4 and is the lower
    // bound for a latest release, so 2.1.5 is accepted and 2.1.3 refused.
    w.version = "2.1.4";
    w.hosts = test::kTestReleaseHosts;
    return w;
  }

  // What the installed copy was started with, once it has written it.
  std::vector<std::string> relaunched() const {
    // The installed copy is a separate process that writes in its own time, so this waits up to
    // 400 times 25 ms, or 10 seconds, for its file to appear.
    for (int i = 0; i < 400 && !fs::exists(record); ++i) std::this_thread::sleep_for(25ms);
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Keeps the stages in the order they were sent, repeats included, so a test can check the first
  // one or count one kind.
  std::vector<std::string> stages() const {
    std::vector<std::string> out;
    for (const auto& p : events->payloads("selfinstall-progress")) out.push_back(p["stage"]);
    return out;
  }
};

TEST(SelfInstallCopy, InstallsTheReleaseFolderAndRestartsFromThere) {
  Home h("Downloads/Velmo 2.1.4/velmo-launcher.exe");
  const fs::path old_dir = h.exe.parent_path();
  h.dir.write("home/Downloads/Velmo 2.1.4/taverin.exe", "core");
  h.dir.write("home/Downloads/Velmo 2.1.4/shader-replace/pack/a.bin", "shaders");
  // A file that is not part of the release: it must stay behind when the folder is copied.
  h.dir.write("home/Downloads/Velmo 2.1.4/notes.txt", "mine");
  h.write_config(path_text(old_dir / "taverin.exe"));
  {
    // The helper sets only the core's path, so the saved configuration is read back and given a
    // second path inside the old folder.
    Config c = h.config();
    c.paths.shaderReplace = path_text(old_dir / "shader-replace/pack");
    ASSERT_TRUE(write_config(c, h.data));
  }

  auto installed = perform_self_install(h.app, h.state, h.home, h.world());
  ASSERT_TRUE(installed) << installed.error().text();
  const fs::path velmo = h.home / "Velmo";
  EXPECT_EQ(read_bytes(velmo / "velmo-launcher.exe"), read_bytes(h.exe));
  EXPECT_EQ(test::read_text(velmo / "taverin.exe"), "core");
  EXPECT_FALSE(fs::exists(velmo / "notes.txt"));
  Config c = h.config();
  // The chosen folder was the home, but the installation goes into a "Velmo" folder inside it.
  // Both configured paths must move there too, keeping what follows the old folder:
  // "shader-replace/pack" stays the same below the new one.
  EXPECT_EQ(c.installDir, path_text(velmo));
  EXPECT_EQ(c.paths.taverinExe, path_text(velmo / "taverin.exe"));
  EXPECT_EQ(c.paths.shaderReplace, path_text(velmo / "shader-replace/pack"));
  // The new copy is told which folder it came from, as a flag followed by the path.
  EXPECT_EQ(h.relaunched(), (std::vector<std::string>{"--self-installed-from", path_text(old_dir)}));
  // One exit, with code 0: asking twice would fail here as well.
  EXPECT_EQ(h.exit->codes, std::vector<int>{0});
  auto payloads = h.events->payloads("selfinstall-progress");
  ASSERT_FALSE(payloads.empty());
  // The last message starts again from 0 bytes with no total, and does not carry on the counts of
  // the copying.
  EXPECT_EQ(payloads.back().dump(),
            R"({"stage":"restarting","message":"Starting the installed Velmo…","bytes":0,"total":null})");
}

// The chosen folder is the launcher's own and is already named "Velmo", so no second "Velmo" is
// added below it and the target equals the source.
TEST(SelfInstallCopy, IntoItsOwnFolderCopiesNothingAndRestartsWithoutCleanUp) {
  Home h("Downloads/Velmo/velmo-launcher.exe");
  h.dir.write("home/Downloads/Velmo/taverin.exe", "core");
  h.write_config("");
  auto installed = perform_self_install(h.app, h.state, h.exe.parent_path(), h.world());
  ASSERT_TRUE(installed) << installed.error().text();
  // A single stage proves that nothing was copied or downloaded on the way to the restart.
  EXPECT_EQ(h.stages(), std::vector<std::string>{"restarting"});
  EXPECT_EQ(h.config().installDir, path_text(h.exe.parent_path()));
  // No old folder is left behind in this case, so the new copy gets no arguments.
  EXPECT_EQ(h.relaunched(), std::vector<std::string>{});
}

TEST(SelfInstallCopy, RefusesBeforeAnythingIsWritten) {
  Home h("Downloads/Velmo 2.1.4/velmo-launcher.exe");
  h.dir.write("home/Downloads/Velmo 2.1.4/taverin.exe", "core");
  h.write_config("");
  const Config before = h.config();

  // Another installation holds the lock.
  {
    // The lock is held only to the end of this block. If it lasted longer, the next attempt would
    // be answered with the busy text and never reach the check of the folder.
    auto held = h.state.operation_lock->try_take(Operation::update);
    ASSERT_TRUE(held);
    auto refused = perform_self_install(h.app, h.state, h.home, h.world());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(), busy_text(Operation::update));
  }
  // A folder inside the one it runs from.
  auto inner = perform_self_install(h.app, h.state, h.exe.parent_path(), h.world());
  ASSERT_FALSE(inner);
  // The chosen folder is "Velmo 2.1.4", not "Velmo", so the target becomes "Velmo 2.1.4/Velmo".
  // Copying there would put the installation inside its own source.
  EXPECT_EQ(inner.error().text(), fmt::format("{} is inside the folder Velmo runs from now: choose another folder.",
                                              path_text(h.exe.parent_path() / "Velmo")));
  // After both refusals nothing may have changed: no folder, the same configuration, no exit asked
  // for and no copy started.
  EXPECT_FALSE(fs::exists(h.home / "Velmo"));
  EXPECT_EQ(h.config(), before);
  EXPECT_TRUE(h.exit->codes.empty());
  EXPECT_FALSE(fs::exists(h.record));
}

TEST(SelfInstallCopy, ARefusedStartKeepsTheLauncherRunning) {
  Home h("Downloads/Velmo 2.1.4/velmo-launcher.exe");
  h.dir.write("home/Downloads/Velmo 2.1.4/taverin.exe", "core");
  h.write_config("");
  auto world = h.world();
  // Takes the place of the real start and fails every time, after the files have been copied as
  // usual.
  world.start = [](const fs::path&, const std::vector<fs::path>&, const fs::path&) {
    return platform::StartError{13, "Permission denied (os error 13)"};
  };
  auto failed = perform_self_install(h.app, h.state, h.home, world);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), fmt::format("Starting {}: Permission denied (os error 13)",
                                               path_text(h.home / "Velmo/velmo-launcher.exe")));
  // The exit may be asked for only once the new copy has started; otherwise the player would be
  // left with no launcher running.
  EXPECT_TRUE(h.exit->codes.empty());
  // The configuration is saved before the start and is not taken back when the start fails.
  EXPECT_EQ(h.config().installDir, path_text(h.home / "Velmo"));
  // The lock is free again.
  EXPECT_TRUE(h.state.operation_lock->try_take(Operation::self_install));
}

// The code-hosting service on the loopback server, with a release archive whose launcher is the
// recording fake.
struct ReleaseServer {
  // The seam is made from the server, so the server is declared first and destroyed last.
  test::TlsServer server;
  test::ScopedHttpSeam seam{server.seam()};
  // The archive has to carry a program that can run, because the installed copy is really started
  // and must record its arguments.
  std::string launcher = read_bytes(test::fake_program("fake_platform_recorder"));

  // Takes the bare version and adds the "v" itself: "2.1.4" gives a path ending in "/tags/v2.1.4".
  static std::string tagged(std::string_view v) { return fmt::format("/repos/velmo-launcher/velmo/releases/tags/v{}", v); }
  static constexpr std::string_view kLatest = "/repos/velmo-launcher/velmo/releases/latest";

  // Publishes the release of `version` with these files (the launcher added unless told not).
  void publish(std::string_view path, std::string_view version, std::map<std::string, std::string> files,
               bool with_launcher = true) {
    test::ZipBuilder zip;
    for (const auto& [name, content] : files) zip.file(name, content);
    if (with_launcher) zip.file("velmo-launcher.exe", launcher);
    // The archive is finished first, since the size in the release and the digest in
    // SHA256SUMS.txt are both worked out from these bytes.
    const std::string bytes = zip.bytes();
    const std::string base = fmt::format("github.com/velmo-launcher/velmo/releases/download/v{}/", version);
    server.on(base + "velmo-win64.zip", Reply::text(bytes));
    // A line as sha256sum writes it: the digest, two blanks, the file name.
    server.on(base + "SHA256SUMS.txt", Reply::text(test::sha256_hex(bytes) + "  velmo-win64.zip\n"));
    // The path is separate from the version, so the same kind of release can be served under its
    // tag or as the latest one.
    server.on(std::string(path),
              Reply::text(fmt::format(R"({{"tag_name":"v{0}","assets":[
                {{"name":"velmo-win64.zip","size":{1},"browser_download_url":"https://{2}velmo-win64.zip"}},
                {{"name":"SHA256SUMS.txt","browser_download_url":"https://{2}SHA256SUMS.txt"}}]}})",
                                      version, bytes.size(), base)));
  }
};

// The core, a script two folders deep and the read-me must arrive; the file under mods must not.
const std::map<std::string, std::string> kReleaseFiles = {
    {"taverin.exe", "core 2.1.4"}, {"scripts/deep/x.lua", "x"}, {"README.md", "read me"}, {"mods/skip.pak", "no"}};

TEST(SelfInstallDownload, InstallsTheTaggedReleaseAndNamesTheOldExecutable) {
  Home h("Downloads/velmo-launcher.exe");
  h.write_config("");
  ReleaseServer r;
  r.publish(ReleaseServer::tagged("2.1.4"), "2.1.4", kReleaseFiles);
  // Taken before the install, as the digest the new copy must be handed for the old executable.
  const std::string own_digest = test::sha256_hex(read_bytes(h.exe));

  auto installed = perform_self_install(h.app, h.state, h.home, h.world());
  ASSERT_TRUE(installed) << installed.error().text();
  const fs::path velmo = h.home / "Velmo";
  EXPECT_EQ(test::read_text(velmo / "taverin.exe"), "core 2.1.4");
  EXPECT_EQ(test::read_text(velmo / "scripts/deep/x.lua"), "x");
  EXPECT_EQ(test::read_text(velmo / "README.md"), "read me");
  EXPECT_EQ(read_bytes(velmo / "velmo-launcher.exe"), r.launcher);
  EXPECT_FALSE(fs::exists(velmo / "mods"));
  // Here the new copy is given the old executable itself and its digest, not a folder as after a
  // copy: the launcher lay loose in Downloads.
  EXPECT_EQ(h.relaunched(), (std::vector<std::string>{"--self-installed-standalone", path_text(h.exe),
                                                      "--self-installed-sha", own_digest}));
  // The install leaves the old executable where it is.
  EXPECT_TRUE(fs::exists(h.exe));
  EXPECT_EQ(h.exit->codes, std::vector<int>{0});
  EXPECT_EQ(h.config().paths.taverinExe, path_text(velmo / "taverin.exe"));
  auto stages = h.stages();
  EXPECT_EQ(std::count(stages.begin(), stages.end(), "fallback"), 0);
  EXPECT_EQ(stages.front(), "checking");
  // The launcher is written last.
  auto payloads = h.events->payloads("selfinstall-progress");
  // Only the messages of this stage are gathered, because the restart is announced after them.
  // With the launcher last, an install cut short before that has not yet put one into the new
  // folder.
  std::vector<std::string> installing;
  for (const auto& p : payloads) {
    if (p["stage"] == "installing") installing.push_back(p["message"]);
  }
  ASSERT_FALSE(installing.empty());
  EXPECT_EQ(installing.back(), "Installing Velmo… velmo-launcher.exe");
}

TEST(SelfInstallDownload, AMissingTagFallsBackToTheLatestAndSaysSoFirst) {
  Home h("Downloads/velmo-launcher.exe");
  h.write_config("");
  ReleaseServer r;
  r.server.on(ReleaseServer::tagged("2.1.4"), Reply::status_only(404));
  // This release names its core velmo.exe instead of taverin.exe. The installer must accept that
  // name too and write it into the configuration.
  r.publish(ReleaseServer::kLatest, "2.1.5", {{"velmo.exe", "core 2.1.5"}});
  auto installed = perform_self_install(h.app, h.state, h.home, h.world());
  ASSERT_TRUE(installed) << installed.error().text();
  auto payloads = h.events->payloads("selfinstall-progress");
  ASSERT_FALSE(payloads.empty());
  // The fallback is announced before any other stage, with both versions given bare, without the
  // "v".
  EXPECT_EQ(payloads.front().dump(),
            R"({"stage":"fallback","message":"Version 2.1.4 not found: installing the latest version, 2.1.5","bytes":0,"total":null,"fallback":{"wanted":"2.1.4","latest":"2.1.5"}})");
  EXPECT_EQ(test::read_text(h.home / "Velmo/velmo.exe"), "core 2.1.5");
  EXPECT_EQ(h.config().paths.taverinExe, path_text(h.home / "Velmo/velmo.exe"));
}

TEST(SelfInstallDownload, AnOlderLatestReleaseIsRefusedBeforeAnyFileIsWritten) {
  Home h("Downloads/velmo-launcher.exe");
  h.write_config("");
  const Config before = h.config();
  ReleaseServer r;
  r.server.on(ReleaseServer::tagged("2.1.4"), Reply::status_only(404));
  r.publish(ReleaseServer::kLatest, "2.1.3", kReleaseFiles);
  auto refused = perform_self_install(h.app, h.state, h.home, h.world());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text().starts_with("GitHub has no release v2.1.4, and its latest release, v2.1.3, is older"))
      << refused.error().text();
  // The target folder is made before the release is looked up, so after the refusal it exists but
  // is empty.
  EXPECT_TRUE(fs::is_empty(h.home / "Velmo"));
  EXPECT_EQ(h.config(), before);
  EXPECT_TRUE(h.exit->codes.empty());
}

// The target is the folder the launcher runs from, so its own file holds the name the new one
// needs. One home serves all three attempts: each failure has to leave the folder fit for the
// next.
TEST(SelfInstallDownload, InItsOwnFolderTheRunningExecutableStepsAsideAndComesBackOnFailure) {
  Home h("Velmo/velmo-launcher.exe");
  h.write_config("");
  const std::string own = read_bytes(h.exe);
  const fs::path aside = h.home / "Velmo/velmo-launcher.exe.old";
  ReleaseServer r;

  // A release without the core: refused, and the running executable is back in its place.
  r.publish(ReleaseServer::tagged("2.1.4"), "2.1.4", {{"README.md", "read me"}});
  auto failed = perform_self_install(h.app, h.state, h.home, h.world());
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().text(), "The release has no taverin.exe");
  // The executable is back under its own name, with no .old file left and nothing from the release
  // unpacked.
  EXPECT_EQ(read_bytes(h.exe), own);
  EXPECT_FALSE(fs::exists(aside));
  EXPECT_FALSE(fs::exists(h.home / "Velmo/README.md"));

  // Without the launcher in the release.
  r.publish(ReleaseServer::tagged("2.1.4"), "2.1.4", kReleaseFiles, false);
  auto no_launcher = perform_self_install(h.app, h.state, h.home, h.world());
  ASSERT_FALSE(no_launcher);
  EXPECT_EQ(no_launcher.error().text(), "The release has no velmo-launcher.exe");
  EXPECT_EQ(read_bytes(h.exe), own);

  r.publish(ReleaseServer::tagged("2.1.4"), "2.1.4", kReleaseFiles);
  auto installed = perform_self_install(h.app, h.state, h.home, h.world());
  ASSERT_TRUE(installed) << installed.error().text();
  // After a success the old executable stays beside the new one under its .old name.
  EXPECT_EQ(read_bytes(aside), own);
  EXPECT_EQ(read_bytes(h.exe), r.launcher);
  // It was installed in place, so there is no other folder or file to tell the new copy about.
  EXPECT_EQ(h.relaunched(), std::vector<std::string>{});
}

}  // namespace
}  // namespace velmo::selfinstall
