#include <fstream>

#include <gtest/gtest.h>

#include "main/text.hpp"
#include "selfinstall/release_files.hpp"
#include "selfinstall/self_install.hpp"
#include "support/temp_dir.hpp"

namespace velmo::selfinstall {
namespace {
namespace fs = std::filesystem;
using test::TempDir;

struct Report {
  std::string stage, message;
  std::uint64_t bytes;
  std::optional<std::uint64_t> total;
  bool operator==(const Report&) const = default;
};

struct Recorder {
  std::vector<Report> reports;
  updater::ProgressSink sink() {
    return [this](std::string_view stage, std::string message, std::uint64_t bytes, std::optional<std::uint64_t> total) {
      reports.push_back({std::string(stage), std::move(message), bytes, total});
    };
  }
};

// A release folder as extracted, with a player's own files beside the release's.
struct ReleaseFolder {
  TempDir dir;
  fs::path current = dir / "Velmo 2.1.4";
  fs::path install = dir / "Games/Velmo";

  ReleaseFolder() {
    dir.write("Velmo 2.1.4/velmo-launcher.exe", "launcher");  // 8 bytes
    dir.write("Velmo 2.1.4/taverin.exe", "core!");            // 5
    dir.write("Velmo 2.1.4/scripts/deep/a.lua", "aa");        // 2
    dir.write("Velmo 2.1.4/licenses/MIT.txt", "mit");         // 3
    dir.write("Velmo 2.1.4/notes.txt", "the player's notes");
    dir.write("Velmo 2.1.4/mods/mine.pak", "a mod");
    dir.write("Velmo 2.1.4/Scripts/x.lua", "wrong case");
  }
};

TEST(CopyInstall, CopiesOnlyTheReleaseFilesEachProvenAndCounted) {
  ReleaseFolder f;
  Recorder rec;
  auto copied = copy_install(f.current, f.install, rec.sink());
  ASSERT_TRUE(copied) << copied.error().text();
  EXPECT_EQ(*copied, (std::vector<fs::path>{"licenses/MIT.txt", "scripts/deep/a.lua", "taverin.exe",
                                            "velmo-launcher.exe"}));
  EXPECT_EQ(test::read_text(f.install / "scripts/deep/a.lua"), "aa");
  EXPECT_FALSE(fs::exists(f.install / "notes.txt"));
  EXPECT_FALSE(fs::exists(f.install / "mods"));
  EXPECT_FALSE(fs::exists(f.install / "Scripts"));
  EXPECT_EQ(rec.reports, (std::vector<Report>{
                             {"installing", "Installing Velmo… licenses/MIT.txt", 3, 18},
                             {"installing", "Installing Velmo… scripts/deep/a.lua", 5, 18},
                             {"installing", "Installing Velmo… taverin.exe", 10, 18},
                             {"installing", "Installing Velmo… velmo-launcher.exe", 18, 18},
                         }));
}

TEST(CopyInstall, AFailurePartWayTakesBackWhatThisCopyCreated) {
  ReleaseFolder f;
  // Already there: a folder of the player's, and a release file the copy overwrites.
  f.dir.write("Games/Velmo/licenses/MIT.txt", "older licence");
  f.dir.write("Games/Velmo/licenses/own.txt", "kept");
  Recorder rec;
  int copies = 0;
  InstallFileOps ops{[&](const fs::path& from, const fs::path& to) -> Status {
    if (++copies == 3) return fail("the disk is full (os error 28)");
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    return {};
  }};
  auto copied = copy_install(f.current, f.install, rec.sink(), ops);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().text(),
            fmt::format("Copying taverin.exe to {}: the disk is full (os error 28)", path_text(f.install)));
  // Created files and folders are gone; the overwritten file keeps its new content.
  EXPECT_FALSE(fs::exists(f.install / "scripts"));
  EXPECT_FALSE(fs::exists(f.install / "taverin.exe"));
  EXPECT_EQ(test::read_text(f.install / "licenses/MIT.txt"), "mit");
  EXPECT_EQ(test::read_text(f.install / "licenses/own.txt"), "kept");
  EXPECT_EQ(rec.reports.size(), 2u);
}

TEST(CopyInstall, ACopyThatDiffersFromItsSourceIsTakenBack) {
  ReleaseFolder f;
  Recorder rec;
  InstallFileOps ops{[&](const fs::path& from, const fs::path& to) -> Status {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    if (to.filename() == "a.lua") std::ofstream(to, std::ios::binary) << "changed on the way";
    return {};
  }};
  auto copied = copy_install(f.current, f.install, rec.sink(), ops);
  ASSERT_FALSE(copied);
  EXPECT_EQ(copied.error().text(), "The copy of scripts/deep/a.lua is not the same as the original");
  EXPECT_FALSE(fs::exists(f.install));
}

TEST(CopyInstall, RefusesAFolderWithoutTheLauncherOrTheCoreBeforeWritingAnything) {
  for (auto [missing, named] : {std::pair{"taverin.exe", "taverin.exe"}, std::pair{"velmo-launcher.exe", "velmo-launcher.exe"}}) {
    ReleaseFolder f;
    fs::remove(f.current / missing);
    Recorder rec;
    auto copied = copy_install(f.current, f.install, rec.sink());
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error().text(), fmt::format("{} is missing beside the launcher: extract the whole zip again.", named));
    EXPECT_FALSE(fs::exists(f.install));
    EXPECT_TRUE(rec.reports.empty());
  }
  // A core an update renamed counts as the core.
  ReleaseFolder renamed;
  fs::rename(renamed.current / "taverin.exe", renamed.current / "velmo.exe");
  Recorder rec;
  ASSERT_TRUE(copy_install(renamed.current, renamed.install, rec.sink()));
  EXPECT_TRUE(fs::exists(renamed.install / "velmo.exe"));
}

TEST(ListFilesSorted, NeverFollowsLinks) {
  ReleaseFolder f;
  f.dir.write("elsewhere/secret.lua", "x");
  fs::create_directory_symlink(f.dir / "elsewhere", f.current / "scripts/link");
  fs::create_symlink(f.dir / "elsewhere/secret.lua", f.current / "README.md");
  auto files = list_files_sorted(f.current);
  ASSERT_TRUE(files);
  EXPECT_EQ(*files, (std::vector<fs::path>{"licenses/MIT.txt", "scripts/deep/a.lua", "taverin.exe",
                                           "velmo-launcher.exe"}));
}

TEST(CheckDirWritable, CreatesTheFolderAndLeavesNothingInIt) {
  TempDir dir;
  ASSERT_TRUE(check_dir_writable(dir / "a/b/Velmo"));
  EXPECT_TRUE(fs::is_empty(dir / "a/b/Velmo"));
  dir.write("file", "x");
  auto refused = check_dir_writable(dir / "file/Velmo");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text().starts_with(fmt::format("Velmo cannot write in {} (", path_text(dir / "file/Velmo"))));
  EXPECT_TRUE(refused.error().text().ends_with("): choose a folder of your own."));
}

TEST(RecordInstall, MovesTheCoreAndShadersAlongWithACopiedFolder) {
  TempDir dir;
  const fs::path current = dir / "old";
  const fs::path install = dir / "Velmo";
  const fs::path elsewhere_core = dir.write("other/taverin.exe", "core");
  dir.write("Velmo/taverin.exe", "core");
  struct Case {
    const char* what;
    std::string core;
    bool copy_mode;
    std::string want_core;
  };
  const std::vector<Case> cases = {
      {"empty", "", true, path_text(install / "taverin.exe")},
      {"inside the old folder", path_text(current / "taverin.exe"), true, path_text(install / "taverin.exe")},
      {"elsewhere, existing", path_text(elsewhere_core), true, path_text(elsewhere_core)},
      {"elsewhere, missing", path_text(dir / "gone/taverin.exe"), true, path_text(install / "taverin.exe")},
      // Download mode keeps any existing core, even one in the folder it ran from.
      {"download mode", path_text(elsewhere_core), false, path_text(elsewhere_core)},
  };
  dir.write("old/taverin.exe", "core");
  for (const auto& c : cases) {
    Config config;
    config.paths.taverinExe = c.core;
    record_install(config, install, c.copy_mode, current);
    EXPECT_EQ(config.installDir, path_text(install)) << c.what;
    EXPECT_EQ(config.paths.taverinExe, c.want_core) << c.what;
  }

  Config shaders;
  shaders.paths.shaderReplace = path_text(current / "shader-replace/pack");
  record_install(shaders, install, true, current);
  EXPECT_EQ(shaders.paths.shaderReplace, path_text(install / "shader-replace/pack"));
  shaders.paths.shaderReplace = path_text(dir / "older/shader-replace");
  record_install(shaders, install, true, current);
  EXPECT_EQ(shaders.paths.shaderReplace, path_text(dir / "older/shader-replace"));
  shaders.paths.shaderReplace = path_text(current / "shader-replace");
  record_install(shaders, install, false, current);
  EXPECT_EQ(shaders.paths.shaderReplace, path_text(current / "shader-replace"));

  // A core an update renamed is the default when the former name is not there.
  fs::remove(install / "taverin.exe");
  dir.write("Velmo/velmo.exe", "core");
  Config renamed;
  record_install(renamed, install, true, current);
  EXPECT_EQ(renamed.paths.taverinExe, path_text(install / "velmo.exe"));
}

}  // namespace
}  // namespace velmo::selfinstall
