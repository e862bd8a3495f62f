#include "pcsetup/save_import.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "pcsetup/save_slots.hpp"
#include "save_fixtures.hpp"
#include "saves_kill_rounds.hpp"

#include <sys/stat.h>

namespace velmo::pcsetup {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// What the data folder's title folder holds, by name.
std::vector<std::string> title_folder(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "data/7952987A")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

SaveImportOps at_time(std::uint64_t now) {
  auto ops = SaveImportOps::real();
  ops.unix_seconds = [now] { return now; };
  return ops;
}

TEST(SaveImport, TheFoundSavesBecomeTheSavesInUseAndTheOldOnesAreKept) {
  TempDir dir;
  test::add_revision(dir, "old/7952987A/saves", "SARC1", 1, 100, u"Old", "old one");
  test::add_revision(dir, "old/7952987A/saves", "SARC2", 1, 100, u"Old", "old two");
  // Into a data folder without saves: no backup and no note.
  auto first = import_saves_from(dir / "old", dir / "data", at_time(1'700'000'000));
  ASSERT_TRUE(first) << first.error().text();
  EXPECT_EQ(*first, "Imported 4 save files.");
  EXPECT_EQ(title_folder(dir), (std::vector<std::string>{"saves"}));
  EXPECT_EQ(save_fingerprint(dir / "data/7952987A/saves"), save_fingerprint(dir / "old/7952987A/saves"));

  // Twice in the same second: the second backup takes a counter.
  test::add_revision(dir, "new/7952987A/saves", "SARC9", 1, 200, u"New", "new");
  auto second = import_saves_from(dir / "new", dir / "data", at_time(1'700'000'000));
  auto third = import_saves_from(dir / "old", dir / "data", at_time(1'700'000'000));
  ASSERT_TRUE(second && third);
  auto backup = dir / "data/7952987A/saves-backup-1700000000";
  EXPECT_EQ(*second, fmt::format("Imported 2 save files. Your previous Velmo saves were kept in {}.", backup.string()));
  EXPECT_EQ(title_folder(dir), (std::vector<std::string>{"saves", "saves-backup-1700000000", "saves-backup-1700000000-1"}));
  // A backup is imported as it is, which undoes the last import.
  auto undo = import_saves_from(dir / "data/7952987A/saves-backup-1700000000-1", dir / "data", at_time(1'700'000'001));
  ASSERT_TRUE(undo) << undo.error().text();
  EXPECT_EQ(save_fingerprint(dir / "data/7952987A/saves"), save_fingerprint(dir / "new/7952987A/saves"));
}

TEST(SaveImport, OnlyTheRevisionTheGameLoadsIsCopied) {
  TempDir dir;
  test::add_revision(dir, "src/7952987A/saves", "SARC1", 1, 100, u"Older");
  test::add_revision(dir, "src/7952987A/saves", "SARC1", 2, 300, u"Newer");
  dir.write("src/7952987A/saves/user/1/SARC1/index", "slot's own file");
  auto done = import_saves_from(dir / "src", dir / "data", at_time(1));
  ASSERT_TRUE(done);
  EXPECT_EQ(*done, "Imported 3 save files.");
  auto slot = dir / "data/7952987A/saves/user/1/SARC1";
  EXPECT_TRUE(fs::exists(slot / "v2/1"));
  EXPECT_TRUE(fs::exists(slot / "index"));
  EXPECT_FALSE(fs::exists(slot / "v1"));
}

TEST(SaveImport, RefusalsChangeNothing) {
  TempDir dir;
  test::add_revision(dir, "data/7952987A/saves", "SARC1", 1, 100, u"Mine");
  struct Case {
    std::string source, error;
  };
  const Case cases[] = {
      {"data/7952987A/saves", "These are already Velmo's saves."},
      {"data", "These are already Velmo's saves."},
      {"data/7952987A/saves/user", fmt::format("No saves in {}", (dir / "data/7952987A/saves/user").string())},
      {"nowhere", fmt::format("No saves in {}", (dir / "nowhere").string())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    auto r = import_saves_from(dir / c.source, dir / "data", at_time(5));
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.error);
    EXPECT_EQ(title_folder(dir), (std::vector<std::string>{"saves"}));
  }
}

TEST(SaveImport, AFailedCopyOrMoveLeavesTheSavesInUseAsTheyWere) {
  TempDir dir;
  test::add_revision(dir, "data/7952987A/saves", "SARC1", 1, 100, u"Mine", "mine");
  test::add_revision(dir, "src/7952987A/saves", "SARC1", 1, 100, u"Theirs", "theirs");
  auto before = save_fingerprint(dir / "data/7952987A/saves");

  auto copy_fails = at_time(7);
  int copies = 0;
  copy_fails.copy_file = [&](const fs::path& from, const fs::path& to) {
    if (++copies == 2) return std::make_error_code(std::errc::no_space_on_device);
    return SaveImportOps::real().copy_file(from, to);
  };
  auto r = import_saves_from(dir / "src", dir / "data", copy_fails);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("Copying the saves: Copying ")) << r.error().text();
  EXPECT_EQ(title_folder(dir), (std::vector<std::string>{"saves"}));  // no backup, no temporary folder
  EXPECT_EQ(save_fingerprint(dir / "data/7952987A/saves"), before);

  // The copy is in place but cannot move in: the saves in use come back from their backup.
  auto move_fails = at_time(7);
  move_fails.rename = [](const fs::path& from, const fs::path& to) {
    if (from.filename().string().starts_with(".tmp")) return std::make_error_code(std::errc::permission_denied);
    return SaveImportOps::real().rename(from, to);
  };
  r = import_saves_from(dir / "src", dir / "data", move_fails);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("Replacing ")) << r.error().text();
  EXPECT_EQ(title_folder(dir), (std::vector<std::string>{"saves"}));
  EXPECT_EQ(save_fingerprint(dir / "data/7952987A/saves"), before);
}

// Links and pipes are neither copied nor followed: a link that leads out of the source brings
// nothing of what it names, and the answer says how many were left out.
TEST(SaveImport, OnlyPlainFilesAndFoldersAreCopied) {
  TempDir dir;
  test::add_revision(dir, "src/7952987A/saves", "SARC1", 1, 100, u"Theirs", "theirs");
  dir.write("outside/secret.txt", "not a save");
  fs::path saves = dir / "src/7952987A/saves";
  fs::create_directory_symlink(dir / "outside", saves / "user/linked");
  fs::create_symlink(dir / "outside/secret.txt", saves / "user/1/file-link");
  ASSERT_EQ(::mkfifo((saves / "user/pipe").c_str(), 0600), 0);
  auto r = import_saves_from(dir / "src", dir / "data", at_time(3));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(*r, "Imported 2 save files. 3 entries were neither a file nor a folder (a link, for one) and were left out.");
  fs::path in_use = dir / "data/7952987A/saves/user";
  EXPECT_FALSE(fs::exists(fs::symlink_status(in_use / "linked")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(in_use / "1/file-link")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(in_use / "pipe")));
}

// Killed at a seeded handful of moments spread over the import (bench_kill_rounds takes every
// one): the next start leaves saves in use, whole, and the next import goes through.
TEST(SaveImport, AnImportKilledAtAnyMomentLeavesSavesInUse) {
  int total = 0;
  {
    TempDir dir;
    test_support::SavesKillRound round(dir);
    test::KillPoint counting;
    round.run(counting);
    total = counting.seen;
  }
  ASSERT_GE(total, 8);
  for (int moment : test::spread_moments(total, 5, 26)) {
    TempDir dir;
    test_support::SavesKillRound round(dir);
    ASSERT_TRUE(test::run_killed_at(moment, [&](test::KillPoint& p) { round.run(p); })) << moment;
    EXPECT_EQ(round.restart_and_check(), "") << "killed at operation " << moment << " of " << total;
  }
  // The moment between the two renames, where the saves in use are only their backup.
  TempDir dir;
  test_support::SavesKillRound round(dir);
  ASSERT_TRUE(test::run_killed_at(total, [&](test::KillPoint& p) { round.run(p); }));
  EXPECT_FALSE(fs::exists(dir / "data/7952987A/saves"));
  EXPECT_EQ(round.restart_and_check(), "");
}

}  // namespace
}  // namespace velmo::pcsetup
