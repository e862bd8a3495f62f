// Installing, updating and removing mods in a real mods folder from real archives: the plan of
// targets, the refusals that leave the folder as it was, and the failures part-way through.
#include <gtest/gtest.h>

#include <filesystem>

#include "mods/install.hpp"
#include "mods/mod_commands.hpp"
#include "mods/record.hpp"
#include "mods/mod_fixture.hpp"
#include "support/temp_dir.hpp"
#include "process/scoped_env.hpp"
#include "support/zip_builder.hpp"

namespace velmo::mods {
namespace {

namespace fs = std::filesystem;
using namespace test_support;
using test::ZipBuilder;

// Gives each test a temporary folder of its own, the bytes to serve for each asset name and a
// count of downloads. The mods folder inside is not created up front, so a test can show that a
// refused install did not even make it.
class ModInstall : public ::testing::Test {
 protected:
  fs::path mods() const { return dir / "mods"; }

  // Installs `mod` whose assets are served from `bytes` by name.
  Result<std::vector<std::string>> install(const Mod& mod, const ModFileOps& ops = {},
                                           const InstallLimits& limits = {}) {
    // Stands in for the download. It counts before it serves, and an asset whose bytes were not
    // registered throws from at(), which ends the test instead of passing as a refusal.
    return install_mod_files(mod, mods(), [&](const Asset& a) -> Result<platform::File> {
      ++downloads;
      return file_of(bytes.at(a.name));
    }, ops, limits);
  }

  // Each version is an archive of its own name.
  Mod archive_mod(const ZipBuilder& zip, std::vector<Rule> rules = {}, std::string version = "v1") {
    // The version in the name keeps the bytes of v1 and v2 side by side, so a test can install v1
    // again after v2 was built.
    std::string name = "m-" + version + ".zip";
    bytes[name] = zip.bytes();
    return Mod{.id = "m", .name = "Mod M", .version = std::move(version),
               .assets = {asset_of(name, bytes[name], std::move(rules))}};
  }

  Manifest record() const {
    auto r = read_mods_manifest(mods());
    EXPECT_TRUE(r) << r.error().text();
    // An unreadable record has already failed the test above; the empty one returned here only
    // lets the caller go on.
    return r ? *r : Manifest{};
  }

  test::TempDir dir;
  std::map<std::string, std::string> bytes;
  int downloads = 0;
};

// Keeps the order of the record, so comparisons against it check the order of the files too.
std::vector<std::string> keys_of(const Installed& entry) {
  std::vector<std::string> out;
  for (const Written& w : entry.files) out.push_back(w.path);
  return out;
}

TEST_F(ModInstall, PlansTargetsByTheRulesOrRefusesThePlanWhole) {
  struct Case {
    const char* what;
    ZipBuilder zip;
    std::vector<Rule> rules;
    std::vector<std::string> targets;  // empty: refused with `error`
    std::string error;
  };
  // A folder rule cuts everything up to and including the matched folder and puts "to" in front as
  // it stands: with "data/" to "extra/", pkg/data/b/c.txt becomes extra/b/c.txt, while "extra"
  // without a slash turns data/a.txt into extraa.txt. A file rule matches whole path parts, so
  // x.asi finds bin/x.asi but not binx.asi.
  const std::vector<Case> cases = {
      {"no rules: every file at its own path", ZipBuilder().folder("d/").file("d/a.txt", "a").file("b.dll", "b"), {},
       {"d/a.txt", "b.dll"}, ""},
      {"an empty folder rule takes everything", ZipBuilder().file("a.txt", "a").file("s/b.txt", "b"), {{"", "x/"}},
       {"x/a.txt", "x/s/b.txt"}, ""},
      {"a folder rule below the top", ZipBuilder().file("pkg/data/a.txt", "a").file("pkg/data/b/c.txt", "c"),
       {{"data/", "extra/"}}, {"extra/a.txt", "extra/b/c.txt"}, ""},
      {"a folder in two places", ZipBuilder().file("pkg/data/a.txt", "a").file("other/data/x.txt", "x"),
       {{"data/", "extra/"}}, {}, "m.zip has more than one folder `data/`: nothing was written"},
      {"case ignored, no separator added", ZipBuilder().file("data/a.txt", "a"), {{"Data/", "extra"}},
       {"extraa.txt"}, ""},
      {"no such folder", ZipBuilder().file("a.txt", "a"), {{"data/", ""}}, {},
       "m.zip has no folder `data/`: nothing was written"},
      {"a file rule by its last parts", ZipBuilder().file("bin/x.asi", "x").file("binx.asi", "y"), {{"x.asi", "x.asi"}},
       {"x.asi"}, ""},
      {"a file rule matching twice", ZipBuilder().file("x.asi", "x").file("bin/x.asi", "y"), {{"x.asi", "x.asi"}}, {},
       "m.zip has more than one file `x.asi`: nothing was written"},
      {"a file rule matching nothing", ZipBuilder().file("binx.asi", "y"), {{"x.asi", "x.asi"}}, {},
       "m.zip has no file `x.asi`: nothing was written"},
      {"a backslash rule to the top", ZipBuilder().file("bin/x.asi", "x"), {{"bin\\x.asi", ""}}, {"x.asi"}, ""},
      {"two files at one place", ZipBuilder().file("A.dll", "a").file("a.dll", "b"), {}, {},
       "Mod M puts two files at a.dll: nothing was written"},
      {"over the record", ZipBuilder().file("Launcher-Mods.json", "{}"), {}, {},
       "Mod M would replace the launcher's record: nothing was written"},
  };
  for (const Case& c : cases) {
    // Each row needs a folder without a record: files left from the row before would belong to the
    // same mod and be treated as an update.
    test::TempDir fresh;
    fs::path folder = fresh / "mods";
    // The archive has the same name in every row because the expected messages quote it.
    bytes["m.zip"] = c.zip.bytes();
    Mod mod{.id = "m", .name = "Mod M", .version = "v1", .assets = {asset_of("m.zip", bytes["m.zip"], c.rules)}};
    auto kept = install_mod_files(mod, folder, [&](const Asset& a) -> Result<platform::File> {
      return file_of(bytes.at(a.name));
    });
    if (c.targets.empty()) {
      ASSERT_FALSE(kept) << c.what;
      EXPECT_EQ(kept.error().text(), c.error) << c.what;
      // The plan is settled before anything is written, so a refusal does not even create the mods
      // folder.
      EXPECT_FALSE(fs::exists(folder)) << c.what;
      continue;
    }
    ASSERT_TRUE(kept) << c.what << ": " << kept.error().text();
    auto r = read_mods_manifest(folder);
    ASSERT_TRUE(r);
    EXPECT_EQ(keys_of(r->mods.at("m")), c.targets) << c.what;
  }
}

TEST_F(ModInstall, SingleFilesGoUnderTheirNameOrTargetAndCreatedFoldersAreRecorded) {
  bytes["a.dll"] = "AAAA";
  bytes["core.dll"] = "CORE";
  // The first asset has no target and goes under its own name; the second is sent to sub/x.dll,
  // which makes the install create a folder.
  Mod mod{.id = "m", .name = "M", .version = "v1",
          .assets = {asset_of("a.dll", bytes["a.dll"]), asset_of("core.dll", bytes["core.dll"], {}, "sub/x.dll")}};
  auto kept = install(mod);
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_TRUE(kept->empty());
  // The whole tree is compared, so a stray temporary file would fail here. The record's text is
  // taken from the disk, as its content is checked through the reader below.
  EXPECT_EQ(snapshot(mods()), (std::map<std::string, std::string>{
                                  {"a.dll", "AAAA"},
                                  {"sub", "<dir>"},
                                  {"sub/x.dll", "CORE"},
                                  {"launcher-mods.json", test::read_text(mods() / "launcher-mods.json")}}));
  Installed entry = record().mods.at("m");
  EXPECT_EQ(entry.version, "v1");
  EXPECT_EQ(entry.files, (std::vector<Written>{{"a.dll", sha256_of("AAAA")}, {"sub/x.dll", sha256_of("CORE")}}));
  EXPECT_EQ(entry.dirs, std::vector<std::string>{"sub"});

  // The same version again gives the same record.
  ASSERT_TRUE(install(mod));
  // On the second run "sub" already exists, yet it must stay listed among the folders the launcher
  // made. A record built only from what this run created would lose it.
  EXPECT_EQ(record().mods.at("m"), entry);
}

TEST_F(ModInstall, AnUpdateDeletesUnchangedDroppedFilesKeepsChangedOnesAndSkipsAbsentOnes) {
  // Four files for four fates in the update: keep.dll is replaced, same.dll is dropped unchanged,
  // edited.dll is dropped after the player changed it, and gone.dll is dropped but already
  // missing.
  Mod v1 = archive_mod(ZipBuilder().file("keep.dll", "1").file("same.dll", "s").file("edited.dll", "e").file("gone.dll", "g"));
  ASSERT_TRUE(install(v1));
  test::TempDir outside;
  dir.write("mods/edited.dll", "the player's own edit");
  fs::remove(mods() / "gone.dll");

  Mod v2 = archive_mod(ZipBuilder().file("keep.dll", "2"), {}, "v2");
  auto kept = install(v2);
  ASSERT_TRUE(kept) << kept.error().text();
  // Only the edited file is reported: its digest no longer matches the record, so it is the
  // player's now. The missing one is neither a failure nor a kept file.
  EXPECT_EQ(*kept, std::vector<std::string>{"edited.dll"});
  auto now = snapshot(mods());
  EXPECT_EQ(now.count("same.dll"), 0u);
  EXPECT_EQ(now.at("edited.dll"), "the player's own edit");
  EXPECT_EQ(now.at("keep.dll"), "2");
  // The kept file leaves the record as well, so the launcher no longer counts it as its own.
  EXPECT_EQ(record().mods.at("m").files, (std::vector<Written>{{"keep.dll", sha256_of("2")}}));
}

TEST_F(ModInstall, RefusesEntriesThatLeadOutOfTheArchiveAndTouchesNothing) {
  // The harmless ok.dll comes first in each archive, so an install that wrote entries as it met
  // them would leave it behind and fail the snapshot below.
  const std::vector<std::pair<const char*, ZipBuilder>> cases = {
      {"../x.dll", ZipBuilder().file("ok.dll", "o").file("../x.dll", "x")},
      {"/abs.dll", ZipBuilder().file("ok.dll", "o").file("/abs.dll", "x")},
      {"C:x.dll", ZipBuilder().file("ok.dll", "o").file("C:x.dll", "x")},
      {"C:/x.dll", ZipBuilder().file("ok.dll", "o").file("C:/x.dll", "x")},
      {"..\\x.dll", ZipBuilder().file("ok.dll", "o").file("..\\x.dll", "x")},
      {"link.dll", ZipBuilder().file("ok.dll", "o").link("link.dll", "/etc/passwd")},
  };
  dir.write("mods/mine.txt", "the player's");
  test::TempDir tmp;
  // Temporary files go to a folder of this test's own, so "nothing stays" can be checked as an
  // empty folder without seeing other programs' files.
  test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  // Taken after the player's file is in place, so every refusal must also leave that file as it
  // was.
  auto before = snapshot(mods());
  for (const auto& [name, zip] : cases) {
    // A rule that selects only the harmless entry: the other still refuses the archive.
    Mod mod = archive_mod(zip, {{"ok.dll", "ok.dll"}});
    auto kept = install(mod);
    ASSERT_FALSE(kept) << name;
    EXPECT_EQ(kept.error().text(),
              fmt::format("The archive holds `{}`, a path that leads out of its folder: nothing was written", name));
    EXPECT_EQ(snapshot(mods()), before) << name;
    EXPECT_TRUE(fs::is_empty(tmp.path())) << name << ": no temporary file stays";
  }
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "x.dll"));
}

TEST_F(ModInstall, RefusesDownloadsThatAreNotWhatTheCatalogueSays) {
  bytes["a.dll"] = "12345";
  // The catalogue entry is made from other bytes than those served. Both size and digest are wrong
  // here, and the message shows that the size is checked first.
  Mod mod{.id = "m", .name = "M", .version = "v1", .assets = {asset_of("a.dll", "1234")}};
  auto longer = install(mod);
  ASSERT_FALSE(longer);
  EXPECT_EQ(longer.error().text(), "a.dll is 5 bytes, the catalogue says 4: nothing was written");
  mod.assets[0] = asset_of("a.dll", "123456");
  auto shorter = install(mod);
  ASSERT_FALSE(shorter);
  EXPECT_EQ(shorter.error().text(), "a.dll is 5 bytes, the catalogue says 6: nothing was written");

  // The same length with another last byte passes the size check, so only the digest can refuse
  // it.
  mod.assets[0] = asset_of("a.dll", "12346");
  auto other = install(mod);
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().text(), fmt::format("Nothing was written: SHA-256 mismatch for a.dll. Expected {}, received {}",
                                              sha256_of("12346"), sha256_of("12345")));
  EXPECT_FALSE(fs::exists(mods()));

  mod.assets[0] = asset_of("a.dll", "12345");
  // toupper takes a value in the range of unsigned char, and a plain char may be negative, hence
  // the cast.
  for (char& c : mod.assets[0].sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(install(mod)) << "a digest in capitals matches";
}

TEST_F(ModInstall, RefusesWithdrawnAndPendingModsBeforeAnyDownload) {
  bytes["a.dll"] = "a";
  // The asset itself is in order, so the withdrawn mark alone causes the refusal.
  Mod mod{.id = "m", .name = "M", .version = "v1", .withdrawn = true, .assets = {asset_of("a.dll", "a")}};
  auto withdrawn = install(mod);
  ASSERT_FALSE(withdrawn);
  EXPECT_EQ(withdrawn.error().text(), "M is no longer offered by the launcher");
  mod.withdrawn = false;
  mod.assets[0].sha256 = "";
  auto pending = install(mod);
  ASSERT_FALSE(pending);
  EXPECT_EQ(pending.error().text(), "M has no checked SHA-256 yet: the launcher does not download it (coming soon)");
  // Counted over both attempts: a refusal that came only after fetching would give the same texts
  // but not this zero.
  EXPECT_EQ(downloads, 0);
}

TEST_F(ModInstall, TheFileCapPassesItsOwnSizeAndRefusesOneByteMore) {
  // A cap of 16 bytes lets the edge be tested with 16 and 17 bytes instead of archives near the
  // real limit.
  InstallLimits limits{.file_cap = 16};
  Mod fits = archive_mod(ZipBuilder().file("a.dll", std::string(16, 'x')));
  ASSERT_TRUE(install(fits, {}, limits));
  auto before = snapshot(mods());
  // The oversized archive comes as an update of an installed mod and also holds a file in a new
  // folder. The refusal must leave the installed a.dll and the record alone and no folder "d"
  // behind.
  Mod over = archive_mod(ZipBuilder().file("a.dll", std::string(17, 'y')).file("d/b.dll", "b"), {}, "v2");
  auto kept = install(over, {}, limits);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().text(), "a.dll exceeds the file size limit");
  EXPECT_EQ(snapshot(mods()), before);
}

TEST_F(ModInstall, TheTotalCapCountsEveryFileOfTheInstall) {
  // One part is 600 KiB and fits in the 1 MiB total; two make 1200 KiB and do not. The refusal
  // therefore comes from the sum, and the last line shows that one part alone passes under the
  // same limits.
  const std::string part(600 * 1024, 'x');
  InstallLimits limits{.total_cap = 1024 * 1024};
  Mod over = archive_mod(ZipBuilder().file("a.dll", part).file("d/b.dll", part));
  auto refused = install(over, {}, limits);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "The mod unpacks to more than the 1 MiB the launcher allows: nothing was written");
  EXPECT_TRUE(snapshot(mods()).empty());
  EXPECT_TRUE(install(archive_mod(ZipBuilder().file("a.dll", part)), {}, limits));
}

TEST_F(ModInstall, ANameTooLongForTheSystemIsRefusedAsSuch) {
  // With ".dll" the name is 260 bytes, more than the 255 that common Linux file systems allow for
  // one name.
  const std::string part(256, 'n');
  auto refused = install(archive_mod(ZipBuilder().file(part + ".dll", "x")));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(),
            "The archive holds `" + part + ".dll`, a name too long for this system: nothing was written");
  std::string deep;
  // Each folder name has 250 bytes and is fine alone, but twenty with their slashes make 5020,
  // above Linux's limit of 4096 for a whole path. The system refuses it then, with error 36,
  // ENAMETOOLONG.
  for (int i = 0; i < 20; ++i) deep += std::string(250, 'd') + "/";
  auto too_deep = install(archive_mod(ZipBuilder().file(deep + "a.dll", "x")));
  ASSERT_FALSE(too_deep);
  EXPECT_TRUE(too_deep.error().text().starts_with(deep + "a.dll cannot be placed in the mods folder: nothing was written: "))
      << too_deep.error().text();
  EXPECT_TRUE(too_deep.error().text().ends_with("(os error 36)")) << too_deep.error().text();
}

// 192 times 1,048,576 is 201,326,592. The tests above set small caps of their own, so this one
// holds the default.
TEST(ModInstallCap, TheRealCapIs192MiB) { EXPECT_EQ(InstallLimits{}.file_cap, 201'326'592u); }

TEST_F(ModInstall, RefusesFilesTheLauncherDidNotPutThere) {
  // The file is there before any install and in no record, so it counts as the player's and must
  // not be overwritten.
  dir.write("mods/a.dll", "by hand");
  Mod mod = archive_mod(ZipBuilder().file("a.dll", "new"));
  auto by_hand = install(mod);
  ASSERT_FALSE(by_hand);
  EXPECT_EQ(by_hand.error().text(),
            "a.dll is already in the mods folder and the launcher did not put it there for Mod M: nothing was written");
  EXPECT_EQ(test::read_text(mods() / "a.dll"), "by hand");

  // With the player's file out of the way the same archive installs, and a.dll then belongs to mod
  // "m" in the record.
  fs::remove(mods() / "a.dll");
  ASSERT_TRUE(install(mod));
  // Ownership ignores case: A.DLL and a.dll are one file on Windows, so the second mod is refused
  // even where the file system tells them apart.
  Mod other = archive_mod(ZipBuilder().file("A.DLL", "other"));
  other.id = "other";
  auto theirs = install(other);
  ASSERT_FALSE(theirs);
  EXPECT_EQ(theirs.error().text(), "A.DLL is another mod's file: nothing was written. Remove that mod first.");
}

TEST_F(ModInstall, ARecordedPathThroughALinkNeverTouchesFilesOutside) {
  test::TempDir outside;
  outside.write("x.dll", "outside");
  fs::create_directories(mods());
  fs::create_directory_symlink(outside.path(), mods() / "link");
  Manifest forged;
  // The record lists a path through the link with the right digest of the outside file. The digest
  // check alone would allow the deletion, so only the check of where the path leads keeps the
  // file.
  forged.mods["m"] = Installed{"v0", {{"link/x.dll", sha256_of("outside")}}, {"link"}};
  ASSERT_TRUE(write_mods_manifest(mods(), forged));

  // An update drops the recorded file: it stays, and shows as kept.
  Mod mod = archive_mod(ZipBuilder().file("a.dll", "a"));
  auto kept = install(mod);
  ASSERT_TRUE(kept) << kept.error().text();
  EXPECT_EQ(*kept, std::vector<std::string>{"link/x.dll"});
  EXPECT_EQ(test::read_text(outside / "x.dll"), "outside");

  // The update above rewrote the record without this path, so it has to be put back before the
  // removal can be tried on it.
  forged.mods["m"] = Installed{"v0", {{"link/x.dll", sha256_of("outside")}}, {"link"}};
  ASSERT_TRUE(write_mods_manifest(mods(), forged));
  auto removed = uninstall_mod("m", mods());
  ASSERT_TRUE(removed) << removed.error().text();
  EXPECT_EQ(*removed, std::vector<std::string>{"link/x.dll"});
  EXPECT_EQ(test::read_text(outside / "x.dll"), "outside");
  // The link is recorded as one of the mod's folders, and the removal must leave it standing too.
  EXPECT_TRUE(fs::is_symlink(mods() / "link"));
}

TEST_F(ModInstall, ATargetThroughALinkInsideTheFolderIsRefused) {
  test::TempDir outside;
  fs::create_directories(mods());
  // Here the link is already in the mods folder and the archive's path looks harmless as text, so
  // the target has to be checked against the real folder on disk.
  fs::create_directory_symlink(outside.path(), mods() / "plugins");
  Mod mod = archive_mod(ZipBuilder().file("plugins/x.dll", "x"));
  auto kept = install(mod);
  ASSERT_FALSE(kept);
  EXPECT_EQ(kept.error().text(), "plugins/x.dll leads out of the mods folder: nothing was written");
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// Failures forced at each step that changes the folder end as the step's row says.
TEST_F(ModInstall, FailuresPartWayLeaveNoUnrecordedFileBehind) {
  Mod v1 = archive_mod(ZipBuilder().file("old.dll", "old").file("shared.dll", "s1"));
  ASSERT_TRUE(install(v1));
  const auto installed = snapshot(mods());
  const Manifest recorded = record();
  // The update covers each kind of change at once: old.dll is dropped, shared.dll is replaced, and
  // two files arrive in a folder that does not exist yet. Each block below makes one of those
  // steps fail.
  Mod v2 = archive_mod(ZipBuilder().file("shared.dll", "s2").file("new/n1.dll", "n1").file("new/n2.dll", "n2"), {}, "v2");
  const platform::FileError denied{5, "Access is denied"};

  {  // While extracting: no temporary file, no created folder, nothing else changed.
    ModFileOps ops;
    // Folders for the new files are created before anything old is touched, so a failure here must
    // leave the tree exactly as it was, record included.
    ops.create_dir = [&](const fs::path&) { return denied; };
    auto r = install(v2, ops);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text().starts_with("Creating " + (mods() / "new").string())) << r.error().text();
    EXPECT_EQ(snapshot(mods()), installed);
  }
  {  // While removing the stale file: the record stays, no new file is in place.
    ModFileOps ops;
    // Dropped files are deleted before the new ones are moved into place. When that is denied,
    // shared.dll must therefore still hold "s1".
    ops.remove_file = [&](const fs::path&) { return denied; };
    auto r = install(v2, ops);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Deleting " + (mods() / "old.dll").string() + ": is the game still running?: Access is denied (os error 5)");
    auto now = snapshot(mods());
    EXPECT_EQ(now.at("old.dll"), "old");
    EXPECT_EQ(now.at("shared.dll"), "s1");
    EXPECT_EQ(now.count("new/n1.dll"), 0u);
    EXPECT_EQ(record().mods.at("m"), recorded.mods.at("m"));
    // The next block expects the failed install to take back a folder it created itself, so none
    // may stand here beforehand.
    fs::remove_all(mods() / "new");
  }
  {  // While moving the second new file: the new file moved before it is taken back.
    ModFileOps ops;
    // Only the move of n2.dll is denied; the others really happen, so by then n1.dll is in place
    // and shared.dll is replaced.
    ops.rename = [&](const fs::path& from, const fs::path& to) {
      if (to.filename() == "n2.dll") return denied;
      return platform::rename_replace(from, to);
    };
    // Starts from a complete v1 again, so this block does not depend on what the failed update
    // above left.
    ASSERT_TRUE(install(v1));
    auto r = install(v2, ops);
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().text().starts_with("Installing " + (mods() / "new" / "n2.dll").string()));
    auto now = snapshot(mods());
    EXPECT_EQ(now.count("new/n1.dll"), 0u) << "no unrecorded code stays where the core loads it";
    EXPECT_EQ(now.count("new"), 0u);
    // A replaced file is not turned back to its old content, unlike a new one, which is removed.
    EXPECT_EQ(now.at("shared.dll"), "s2");
    // The replaced file stays recorded as it now is, so a removal still takes it away; the
    // dropped file already deleted is recorded no more.
    Installed back = recorded.mods.at("m");
    // The expected entry is built from the one of v1: old.dll goes out, shared.dll gets the digest
    // of "s2", and the version stays "v1" because the update did not finish.
    std::erase_if(back.files, [](const Written& w) { return w.path == "old.dll"; });
    for (Written& w : back.files) {
      if (w.path == "shared.dll") w.sha256 = sha256_of("s2");
    }
    EXPECT_EQ(record().mods.at("m"), back);
  }
  {  // While writing the record: the same taking back.
    ModFileOps ops;
    // The record is put in place by a rename as well, after the mod's files, so denying that one
    // name makes the very last step fail.
    ops.rename = [&](const fs::path& from, const fs::path& to) {
      if (to.filename() == "launcher-mods.json") return denied;
      return platform::rename_replace(from, to);
    };
    // The block before left "s2" in shared.dll and deleted old.dll. Installing v1 now has to write
    // both again, which brings folder and record back to the common start.
    fs::remove(mods() / "shared.dll");
    ASSERT_TRUE(install(v1));
    auto r = install(v2, ops);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), "Writing " + (mods() / "launcher-mods.json").string() + ": Access is denied (os error 5)");
    auto now = snapshot(mods());
    EXPECT_EQ(now.count("new/n1.dll"), 0u);
    EXPECT_EQ(now.count("new/n2.dll"), 0u);
    EXPECT_EQ(now.count("new"), 0u);
    // Every write of the record is denied here, so the one on disk must still be v1's, whole and
    // readable.
    EXPECT_EQ(record().mods.at("m"), recorded.mods.at("m"));
  }
  // One pass at the end over what the four blocks left, subfolders included.
  for (const auto& e : fs::recursive_directory_iterator(mods())) {
    EXPECT_FALSE(e.path().filename().string().starts_with(".tmp")) << e.path();
  }
}

}  // namespace
}  // namespace velmo::mods
