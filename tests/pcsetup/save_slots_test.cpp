/*
 * Builds small saves folders on disk and checks what the slot reader derives from them: title,
 * newest time, slot count, automatic mark and fingerprint. The tests climb from one title record
 * to a slot's newest revision, then to a scan of the whole folder and its JSON form. Each test
 * works in temporary folders of its own, so none depends on another. File times are set explicitly
 * wherever the result depends on them.
 */
#include "pcsetup/save_slots.hpp"

#include <gtest/gtest.h>

#include "save_fixtures.hpp"

namespace velmo::pcsetup {
namespace {

using test::add_revision;
using test::TempDir;
using test::title_record;

TEST(SaveTitle, TheRecordIsReadWithinItsLimits) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> title;
  };
  std::string hundred(100, 'a');
  std::u16string hundred16(100, u'a'), hundred_one16(101, u'a');
  // The title starts at byte 36 in two-byte units, so 37 bytes hold only half a unit and 38 hold
  // one, even without a terminator. "Chapter 2" takes 36 + 18 + 2 = 56 bytes and is then padded
  // with zeros, so the padded cases test the size limit and that reading ends at the first zero
  // unit.
  const Case cases[] = {
      {"37 bytes: too short", std::string(36, 'h') + "A", std::nullopt},
      {"38 bytes: one printable unit", std::string(36, 'h') + std::string("A\0", 2), "A"},
      {"4,096 bytes", title_record(u"Chapter 2", 4096), "Chapter 2"},
      {"4,097 bytes: too long", title_record(u"Chapter 2", 4097), std::nullopt},
      {"white space trimmed, not Latin", title_record(u"  Глава\u00A0 "), "Глава"},
      {"100 characters", title_record(hundred16), hundred},
      {"101 characters", title_record(hundred_one16), std::nullopt},
      {"a tab inside", title_record(u"a\tb"), std::nullopt},
      {"a C1 control inside", title_record(u"a\u0085b"), std::nullopt},
      {"an unpaired surrogate", title_record(u"a\xD800"), std::nullopt},
      {"a pair of surrogates", title_record(u"\xD83D\xDE00 x"), "\xF0\x9F\x98\x80 x"},
      {"only white space", title_record(u"   "), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(title_from_record(c.bytes), c.title);
  }
}

TEST(SaveSlots, EmptyMissingAndUntitledFolders) {
  TempDir dir;
  for (auto folder : {dir / "missing", dir.path()}) {
    auto scan = scan_save_slots(folder);
    EXPECT_EQ(scan.slots, 0u);
    EXPECT_EQ(scan.newest, 0u);
    EXPECT_EQ(scan.title, std::nullopt);
    EXPECT_FALSE(scan.auto_save);
  }
  // A slot without a revision counts, with its own time and no title.
  dir.write("saves/user/1/SARC0/notes", "x");
  // Stamped after the write above, since creating a file in the folder would renew its time.
  test::set_unix_time(dir / "saves/user/1/SARC0", 1'700'000'000);
  dir.write("saves/user/1/other/x", "not a slot");
  auto scan = scan_save_slots(dir / "saves");
  EXPECT_EQ(scan.slots, 1u);
  EXPECT_EQ(scan.newest, 1'700'000'000u);
  EXPECT_EQ(scan.title, std::nullopt);
}

TEST(SaveSlots, TheNewestSlotGivesTimeTitleAndTheAutomaticMark) {
  struct Case {
    const char* what;
    std::u16string newer_title;
    std::optional<std::string> title;
    bool auto_save;
  };
  const Case cases[] = {
      {"a plain title", u"Harbour", "Harbour", false},
      {"(AUTO) and a name", u"(AUTO)   Harbour", "Harbour", true},
      {"(auto) alone", u"(auto)", std::nullopt, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The older slot's "Old" must not stand in when the newer slot has only the mark and so yields
    // no title.
    add_revision(dir, "saves", "SARC1", 0, 1'600'000'000, u"Old");
    add_revision(dir, "saves", "SARC2", 0, 1'650'000'000, c.newer_title);
    auto scan = scan_save_slots(dir / "saves");
    EXPECT_EQ(scan.slots, 2u);
    EXPECT_EQ(scan.newest, 1'650'000'000u);
    EXPECT_EQ(scan.title, c.title);
    EXPECT_EQ(scan.auto_save, c.auto_save);
  }
}

TEST(SaveSlots, TheNewestRevisionIsTheLatestThenTheGreatestNumber) {
  TempDir dir;
  add_revision(dir, "saves", "SARC1", 2, 1'000, u"two");
  auto nine = add_revision(dir, "saves", "SARC1", 9, 1'000, u"nine");
  // Equal times: the greater number.
  EXPECT_EQ(newest_revision(dir / "saves/user/1/SARC1")->folder, nine);
  // A later time wins over a greater number.
  auto three = add_revision(dir, "saves", "SARC1", 3, 2'000, u"three");
  auto chosen = newest_revision(dir / "saves/user/1/SARC1");
  EXPECT_EQ(chosen->folder, three);
  // Only the files inside a revision were stamped, so this time comes from them and not from the
  // revision folder, which was made just now.
  EXPECT_EQ(chosen->time, 2'000u);
  EXPECT_EQ(scan_save_slots(dir / "saves").title, "three");
  // Not revisions: a file named like one, and "v" alone.
  dir.write("saves/user/1/SARC1/v99", "file");
  // Both decoys carry the present time, far later than 2'000, so either would win if it counted as
  // a revision.
  dir.write("saves/user/1/SARC1/v/x", "folder");
  EXPECT_EQ(newest_revision(dir / "saves/user/1/SARC1")->folder, three);
}

TEST(SaveFingerprint, EqualForTheSameSlotsAndDataWhateverTheTitlesAndTimes) {
  TempDir a, b, c;
  add_revision(a, "saves", "SARC1", 1, 1'000, u"Morning", "alpha");
  add_revision(a, "saves", "SARC2", 1, 1'000, u"Noon", "beta");
  // Differs from the first folder in revision numbers, times, titles and order of creation; slot
  // names and the contents of file "0" match.
  add_revision(b, "saves", "SARC2", 4, 9'000, u"Other", "beta");
  add_revision(b, "saves", "SARC1", 7, 8'000, u"Titles", "alpha");
  add_revision(c, "saves", "SARC1", 1, 1'000, u"Morning", "alpha");
  add_revision(c, "saves", "SARC2", 1, 1'000, u"Noon", "changed");
  EXPECT_EQ(save_fingerprint(a / "saves"), save_fingerprint(b / "saves"));
  EXPECT_NE(save_fingerprint(a / "saves"), save_fingerprint(c / "saves"));
  EXPECT_TRUE(save_fingerprint(a / "missing").empty());
}

TEST(CurrentSave, DescribesTheSavesOfTheDataFolder) {
  TempDir dir;
  // Comparing the dumped text also fixes the order of the keys and shows that a missing title is
  // written as null.
  EXPECT_EQ(current_save_to_json(read_current_save(dir.path())).dump(),
            R"({"slots":0,"newest":0,"title":null,"auto":false})");
  add_revision(dir, "7952987A/saves", "SARC1", 1, 1'234, u"(auto) Docks");
  EXPECT_EQ(current_save_to_json(read_current_save(dir.path())).dump(),
            R"({"slots":1,"newest":1234,"title":"Docks","auto":true})");
}

}  // namespace
}  // namespace velmo::pcsetup
