/*
 * Checks what happens after a self-install relaunches the program: the arguments are parsed into a
 * description of the old copy, that copy is removed, and a JSON answer names what could not be
 * deleted. The parser tests need only argument lists, while the folder and executable tests run on
 * real files in a temporary folder. A caller-owned atomic flag makes the finishing call work once,
 * so a test that needs a second real run brings a second flag. The retry tests replace deletion,
 * clock and sleep, which lets the full removal time pass without waiting.
 */
#include "selfinstall/finish_install.hpp"

#include <gtest/gtest.h>

#include "main/text.hpp"
#include "support/digest.hpp"
#include "support/temp_dir.hpp"

namespace velmo::selfinstall {
namespace {
namespace fs = std::filesystem;
using test::TempDir;
using Clock = std::chrono::steady_clock;

// Arguments as the system hands them over: UTF-16 on Windows.
std::vector<NativeArg> args_of(std::initializer_list<std::string> list) {
  std::vector<NativeArg> args;
  // The path type does the conversion to the native form, so the same UTF-8 literals serve every
  // platform.
  for (const auto& a : list) args.push_back(platform::utf8_path(a).native());
  return args;
}

// An old folder needs a non-empty value after its flag. A standalone executable needs both its
// path and its digest, in either order. Anything less parses to nothing, which is also what an
// ordinary start gives, so a damaged command line never names a copy to delete.
TEST(ParseRelaunchArgs, ReadsTheOldCopyOnlyFromCompleteFlags) {
  struct Case {
    std::vector<NativeArg> args;
    std::optional<RelaunchInfo> want;
  };
  // SHA-256 written in hex has 64 digits, so this has the right length without being the digest of
  // a particular file.
  const std::string sha(64, 'a');
  const std::vector<Case> cases = {
      {args_of({"velmo"}), std::nullopt},
      {args_of({"velmo", "--self-installed-from", "/old"}), InstalledFrom{"/old"}},
      {args_of({"velmo", "--self-installed-from"}), std::nullopt},
      {args_of({"velmo", "--self-installed-from", ""}), std::nullopt},
      // An empty From gives way to a complete Standalone.
      {args_of({"velmo", "--self-installed-from", "", "--self-installed-standalone", "/d/v.exe",
                "--self-installed-sha", sha}),
       InstalledStandalone{"/d/v.exe", sha}},
      {args_of({"velmo", "--self-installed-sha", sha, "--self-installed-standalone", "/d/v.exe"}),
       InstalledStandalone{"/d/v.exe", sha}},
      {args_of({"velmo", "--self-installed-standalone", "/d/v.exe"}), std::nullopt},
      {args_of({"velmo", "--self-installed-standalone", "/d/v.exe", "--self-installed-sha"}), std::nullopt},
      {args_of({"velmo", "--self-installed-standalone", "", "--self-installed-sha", sha}), std::nullopt},
      {args_of({"velmo", "--self-installed-standalone", "/d/v.exe", "--self-installed-sha", "\xff\xfe"}),
       std::nullopt},
      // Flags are whole arguments.
      {args_of({"velmo", "--self-installed-from=/old"}), std::nullopt},
      // The program's own path counts as an argument like any other.
      {args_of({"--self-installed-from", "/old"}), InstalledFrom{"/old"}},
  };
  for (const auto& c : cases) {
    std::string shown;
    // Brackets keep empty arguments visible in a failure: "velmo" followed by "" prints as
    // [velmo][].
    for (const auto& a : c.args) shown += "[" + path_text(fs::path(a)) + "]";
    EXPECT_EQ(parse_relaunch_args(c.args), c.want) << shown;
  }
}

TEST(ParseRelaunchArgs, ReadsBackWhatTheInstallBuilds) {
  // The space in the folder name shows that a value stays one argument and is not split on the way
  // back.
  const RelaunchInfo infos[] = {InstalledFrom{"/home/p/Velmo 2.1.4"},
                                InstalledStandalone{"/dl/velmo-launcher.exe", std::string(64, 'f')}};
  for (const auto& info : infos) {
    auto args = build_relaunch_args(info);
    // The builder returns flags and values only, so the program's path is put in front to give the
    // list the shape a started process sees.
    args.insert(args.begin(), args_of({"/home/p/Velmo/velmo-launcher.exe"}).front());
    EXPECT_EQ(parse_relaunch_args(args), info);
  }
  // With no old copy to report there is nothing to pass on, not even a flag with an empty value.
  EXPECT_TRUE(build_relaunch_args(RelaunchInfo{}).empty());
  // Building does not check the digest: the two characters "ab" come out as they went in. The
  // order path first, then digest, is fixed here.
  EXPECT_EQ(build_relaunch_args(InstalledStandalone{"/a.exe", "ab"}),
            args_of({"--self-installed-standalone", "/a.exe", "--self-installed-sha", "ab"}));
}

// An old release folder beside the installed one, both holding the same release files.
struct Folders {
  // Must stay the first member: the two paths below are initialised from it, and members are
  // initialised in declaration order.
  TempDir dir;
  fs::path old_dir = dir / "old";
  fs::path new_dir = dir / "Velmo";

  // Writes the same bytes to both sides. Equality with the installed counterpart is what allows
  // the old file to be deleted, so tests for kept files write the two sides separately.
  void both(std::string_view relative, std::string_view content) const {
    dir.write(fmt::format("old/{}", relative), content);
    dir.write(fmt::format("Velmo/{}", relative), content);
  }
  std::vector<NativeArg> from_args() const {
    return args_of({"velmo-launcher.exe", "--self-installed-from", path_text(old_dir)});
  }
  // The file itself need not exist, and several tests never write it. The finishing step takes the
  // installed folder from its parent.
  std::optional<fs::path> installed_exe() const { return new_dir / "velmo-launcher.exe"; }
};

TEST(FinishSelfInstall, FromDeletesIdenticalReleaseFilesAndKeepsThePlayersOwn) {
  Folders f;
  f.both("velmo-launcher.exe", "launcher");
  f.both("taverin.exe", "core");
  f.both("scripts/deep/a.lua", "a");
  f.both("licenses/MIT.txt", "mit");
  // Neither this file nor the mod below has a counterpart in the installed folder, yet they do not
  // count as left over, because they are not release files. README.md in the next test is one, and
  // there a missing counterpart does count.
  f.dir.write("old/notes.txt", "the player's notes");
  f.dir.write("old/mods/mine.pak", "a mod");
  std::atomic<bool> ran{false};
  auto answer = finish_self_install_with(ran, f.from_args(), f.installed_exe());
  ASSERT_TRUE(answer) << answer.error().text();
  // The leftover is null although the old folder still exists with the player's files in it: only
  // release files that stayed behind are reported.
  EXPECT_EQ(*answer, (nlohmann::ordered_json{{"installedDir", path_text(f.new_dir)}, {"leftover", nullptr}}));
  EXPECT_FALSE(fs::exists(f.old_dir / "velmo-launcher.exe"));
  EXPECT_FALSE(fs::exists(f.old_dir / "taverin.exe"));
  // Folders emptied by the removal go too, here "scripts/deep" and then "scripts".
  EXPECT_FALSE(fs::exists(f.old_dir / "scripts"));
  EXPECT_FALSE(fs::exists(f.old_dir / "licenses"));
  EXPECT_TRUE(fs::exists(f.old_dir / "notes.txt"));
  EXPECT_TRUE(fs::exists(f.old_dir / "mods/mine.pak"));
  EXPECT_TRUE(fs::exists(f.new_dir / "scripts/deep/a.lua"));
}

// Three release files in three situations: taverin.exe is identical and goes, a.lua differs and
// stays, README.md has no installed counterpart and stays. One file that must stay does not stop
// the others from being deleted.
TEST(FinishSelfInstall, ADifferingOrMissingCounterpartLeavesTheOldFolder) {
  Folders f;
  f.both("taverin.exe", "core");
  f.dir.write("old/scripts/a.lua", "old");
  f.dir.write("Velmo/scripts/a.lua", "new");
  f.dir.write("old/README.md", "only here");
  std::atomic<bool> ran{false};
  auto answer = finish_self_install_with(ran, f.from_args(), f.installed_exe());
  ASSERT_TRUE(answer);
  // The answer carries the folder and not the single files, and the call still succeeds: a
  // leftover is a result here, not an error.
  EXPECT_EQ((*answer)["leftover"], path_text(f.old_dir));
  EXPECT_FALSE(fs::exists(f.old_dir / "taverin.exe"));
  EXPECT_EQ(test::read_text(f.old_dir / "scripts/a.lua"), "old");
  EXPECT_TRUE(fs::exists(f.old_dir / "README.md"));
  // Asking the removal directly shows the sentence that the answer above leaves out. taverin.exe
  // is already gone by now, so the count is a.lua and README.md, which makes 2.
  EXPECT_EQ(remove_old_copy(InstalledFrom{f.old_dir}, f.new_dir, kRemovalTime).error().text(),
            fmt::format("2 file(s) of the old copy in {} could not be removed", path_text(f.old_dir)));
}

TEST(FinishSelfInstall, RefusesAnOldFolderThatHoldsOrIsHeldByTheInstalledOne) {
  Folders f;
  f.both("taverin.exe", "core");
  // The old folder around the installed one, inside it, and equal to it. In the last case each
  // file would be compared with itself, found identical and deleted, which would destroy the
  // installation.
  for (const auto& [old_dir, new_dir] : {std::pair{f.dir.path(), f.new_dir}, std::pair{f.new_dir, f.dir.path()},
                                         std::pair{f.new_dir, f.new_dir}}) {
    auto removed = remove_old_copy(InstalledFrom{old_dir}, new_dir, kRemovalTime);
    ASSERT_FALSE(removed);
    EXPECT_EQ(removed.error().text(),
              fmt::format("The old copy {} and the installed one are the same folder", path_text(old_dir)));
  }
  EXPECT_TRUE(fs::exists(f.new_dir / "taverin.exe"));
  // An old folder that no longer exists is a success, since there is nothing left to remove.
  EXPECT_TRUE(remove_old_copy(InstalledFrom{f.dir / "gone"}, f.new_dir, kRemovalTime));
}

TEST(FinishSelfInstall, StandaloneDeletesOnlyTheUnchangedExecutable) {
  TempDir dir;
  const fs::path installed = dir / "Velmo";
  fs::create_directories(installed);
  const fs::path old_exe = dir.write("Downloads/velmo-launcher.exe", "old launcher");
  const std::string digest = test::sha256_hex("old launcher");
  // Each call gets its own flag. With a shared one, the second and later calls would answer null
  // without looking at the file.
  auto finish = [&](const std::string& sha, const fs::path& exe) {
    std::atomic<bool> ran{false};
    std::vector<NativeArg> args =
        args_of({"velmo", "--self-installed-standalone", path_text(exe), "--self-installed-sha", sha});
    return finish_self_install_with(ran, args, installed / "velmo-launcher.exe");
  };

  // The digest does not belong to this content, so the file counts as changed and is kept. The
  // leftover is then the executable's own path, not its folder.
  auto changed = finish(std::string(64, '0'), old_exe);
  ASSERT_TRUE(changed);
  EXPECT_EQ((*changed)["leftover"], path_text(old_exe));
  EXPECT_TRUE(fs::exists(old_exe));

  // Digests are compared without regard to case, so upper-case hex still matches the file.
  std::string upper = digest;
  // std::toupper is undefined for negative values other than EOF, hence the detour through
  // unsigned char.
  for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  auto removed = finish(upper, old_exe);
  ASSERT_TRUE(removed);
  EXPECT_EQ((*removed)["leftover"], nullptr);
  EXPECT_FALSE(fs::exists(old_exe));

  // Gone already, or the installed copy itself: nothing to do.
  EXPECT_EQ((*finish(digest, old_exe))["leftover"], nullptr);
  // The content "new" does not match the digest, which would normally give a leftover. Null shows
  // that a path naming the installed copy is left alone without being reported.
  const fs::path self = dir.write("Velmo/velmo-launcher.exe", "new");
  EXPECT_EQ((*finish(digest, self))["leftover"], nullptr);
  EXPECT_TRUE(fs::exists(self));

  // The content and digest match here, so the refusal can only come from the file's extension.
  const fs::path not_exe = dir.write("Downloads/velmo-launcher.zip", "old launcher");
  EXPECT_EQ((*finish(digest, not_exe))["leftover"], path_text(not_exe));
  EXPECT_EQ(remove_old_copy(InstalledStandalone{not_exe, digest}, installed, kRemovalTime).error().text(),
            fmt::format("{} is not an exe", path_text(not_exe)));
  // A folder can carry the right extension as well, so the removal also demands a regular file.
  fs::create_directories(dir / "Downloads/folder.exe");
  EXPECT_EQ(remove_old_copy(InstalledStandalone{dir / "Downloads/folder.exe", digest}, installed, kRemovalTime)
                .error()
                .text(),
            fmt::format("{} is not a file", path_text(dir / "Downloads/folder.exe")));
}

TEST(FinishSelfInstall, RunsOncePerProcessAndNeedsTheLaunchersFolder) {
  Folders f;
  f.both("taverin.exe", "core");
  std::atomic<bool> ran{false};
  // Without relaunch arguments: null, and the call is spent all the same.
  EXPECT_EQ(*finish_self_install_with(ran, args_of({"velmo"}), f.installed_exe()), nullptr);
  // The arguments are complete this time, but the flag was spent by the call above, so the old
  // file survives.
  EXPECT_EQ(*finish_self_install_with(ran, f.from_args(), f.installed_exe()), nullptr);
  EXPECT_TRUE(fs::exists(f.old_dir / "taverin.exe"));

  // A failed call spends the flag too: after the error below, even a call with a known launcher
  // path answers null.
  std::atomic<bool> fresh{false};
  auto unknown = finish_self_install_with(fresh, f.from_args(), std::nullopt);
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text(), "The launcher's folder could not be found");
  EXPECT_EQ(*finish_self_install_with(fresh, f.from_args(), f.installed_exe()), nullptr);
}

// A clock that moves only when the removal waits.
struct FakeClock {
  Clock::time_point t{};
  std::vector<std::chrono::milliseconds> sleeps;
  // The returned functions hold a pointer to this clock, so it must outlive them and must not be
  // moved while they are in use.
  RemoveOps ops(std::function<std::error_code(const fs::path&)> remove) {
    return {std::move(remove), [this] { return t; },
            [this](std::chrono::milliseconds d) {
              // A wait returns at once, is recorded and moves the time on, so a loop that sleeps
              // towards a deadline still ends.
              sleeps.push_back(d);
              t += d;
            }};
  }
};

TEST(RemoveFileWithRetry, TriesEvery200MsUntilTheDeadline) {
  const auto busy = std::make_error_code(std::errc::device_or_resource_busy);
  FakeClock clock;
  int tries = 0;
  // Busy on tries 1 to 3 and successful on try 4, which means exactly three waits in between.
  auto ops = clock.ops([&](const fs::path&) { return ++tries < 4 ? busy : std::error_code{}; });
  ASSERT_TRUE(remove_file_with_retry("/x/a.dll", clock.t + kRemovalTime, ops));
  EXPECT_EQ(tries, 4);
  EXPECT_EQ(clock.sleeps, std::vector<std::chrono::milliseconds>(3, kRemovalRetryStep));

  FakeClock stuck;
  tries = 0;
  auto held = stuck.ops([&](const fs::path&) {
    ++tries;
    return busy;
  });
  auto failed = remove_file_with_retry("/x/a.dll", stuck.t + kRemovalTime, held);
  ASSERT_FALSE(failed);
  // Only the start is compared, because the rest is the system's own error text and differs
  // between platforms.
  EXPECT_TRUE(failed.error().text().starts_with("Removing /x/a.dll: ")) << failed.error().text();
  // The last wait ends exactly on the deadline, and one more try is still made at that moment: 15
  // s / 200 ms = 75 waits and therefore 76 tries.
  EXPECT_EQ(stuck.t, Clock::time_point{} + kRemovalTime);
  EXPECT_EQ(tries, 76);  // at 0 s, then every 200 ms up to and including 15 s

  FakeClock gone;
  auto missing = gone.ops([](const fs::path&) { return std::make_error_code(std::errc::no_such_file_or_directory); });
  // The deadline is already reached, yet the call succeeds: a file that is not there counts as
  // removed and needs no retry.
  EXPECT_TRUE(remove_file_with_retry("/x/a.dll", gone.t, missing));
}

TEST(RemoveOldCopy, AFileInUseForLongerThanTheTimeAllowedIsLeftOver) {
  Folders f;
  f.both("taverin.exe", "core");
  f.both("velmo-launcher.exe", "launcher");
  FakeClock clock;
  // One file stays busy forever and the other is really deleted, so the test can tell that a stuck
  // file does not keep the rest from going.
  auto ops = clock.ops([&](const fs::path& p) {
    std::error_code ec;
    if (p.filename() == "taverin.exe") return std::make_error_code(std::errc::device_or_resource_busy);
    // The overload with an error code hands a failure back as the operation's result instead of
    // throwing.
    fs::remove(p, ec);
    return ec;
  });
  auto removed = remove_old_copy(InstalledFrom{f.old_dir}, f.new_dir, kRemovalTime, ops);
  ASSERT_FALSE(removed);
  EXPECT_TRUE(fs::exists(f.old_dir / "taverin.exe"));
  EXPECT_FALSE(fs::exists(f.old_dir / "velmo-launcher.exe"));
  EXPECT_EQ(clock.t, Clock::time_point{} + kRemovalTime);
}

TEST(ListDirsRecursive, ListsFoldersButNeverEntersLinks) {
  TempDir dir;
  dir.write("scripts/a/b/x.lua", "");
  dir.write("elsewhere/c/y.lua", "");
  // The target has a subfolder "c", so entering the link would show up as an extra entry in the
  // list.
  fs::create_directory_symlink(dir / "elsewhere", dir / "scripts/link");
  std::vector<fs::path> out;
  list_dirs_recursive(dir / "scripts", out);
  // Directory iteration has no fixed order, so the list is sorted before it is compared.
  std::sort(out.begin(), out.end());
  // The starting folder is part of the result, and files such as x.lua are not.
  EXPECT_EQ(out, (std::vector<fs::path>{dir / "scripts", dir / "scripts/a", dir / "scripts/a/b"}));
  out.clear();
  // The rule for links holds for the starting point as well. A file or a missing path as the start
  // also adds nothing and does not throw.
  list_dirs_recursive(dir / "scripts/link", out);
  list_dirs_recursive(dir / "scripts/a/b/x.lua", out);
  list_dirs_recursive(dir / "missing", out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace velmo::selfinstall
