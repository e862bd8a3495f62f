// The installed-mods record and the two path rules every mod operation shares.
#include <gtest/gtest.h>

#include <filesystem>

#include "mods/record.hpp"
#include "support/entry_name_cases.hpp"
#include "support/temp_dir.hpp"

namespace velmo::mods {
namespace {

namespace fs = std::filesystem;

// Tests of the path check, the keys made from paths, and the reading and writing of
// `launcher-mods.json`. A path accepted by `check_mod_path` goes on to `mod_path_key`, while a
// refusal is compared by its whole message. The record tests work on real files, each in a
// temporary folder of its own, so no test depends on another. What is read in one step is mostly
// what the next step writes back, and the last test swaps the rename inside `ModFileOps` to make a
// write fail.
const std::string kHash(64, 'a');

TEST(CheckModPath, AcceptsPlainRelativePathsAndRefusesEverythingElse) {
  struct Case {
    std::string text;
    std::optional<std::string> key;  // none: refused
  };
  // The key keeps its case but not its separators: `sub//dir\x.asi/` becomes `sub/dir/x.asi`. A
  // leading `./` is dropped, yet a dot part further in, as in `a/./b`, is refused. Device names
  // are refused with an extension too. The control character literals are split before `b` because
  // a hex escape takes in every hex digit that follows it.
  const std::vector<Case> cases = {
      {"a.dll", "a.dll"},
      {"sub//dir\\x.asi/", "sub/dir/x.asi"},
      {"Ünïcode/файл.dll", "Ünïcode/файл.dll"},
      {"./a.dll", "a.dll"},
      {"CON", std::nullopt},
      {"sub/com1.txt", std::nullopt},
      {"", std::nullopt},
      {"//", std::nullopt},
      {"/abs.dll", std::nullopt},
      {"\\rooted.dll", std::nullopt},
      {"../x.dll", std::nullopt},
      {"a/./b", std::nullopt},
      {"a/../b", std::nullopt},
      {"ends.", std::nullopt},
      {"ends /x", std::nullopt},
      {"C:x.dll", std::nullopt},
      {"C:/x.dll", std::nullopt},
      {"a|b", std::nullopt},
      {"a*b", std::nullopt},
      {"a\"b", std::nullopt},
      {std::string("a\x01") + "b", std::nullopt},
      {"a\xC2\x85" "b", std::nullopt},
  };
  for (const Case& c : cases) {
    auto r = check_mod_path(c.text);
    if (c.key) {
      // The streamed `r.error()` is evaluated only when the assertion fails, so it is never asked
      // of a successful result.
      ASSERT_TRUE(r) << c.text << ": " << r.error().text();
      EXPECT_EQ(mod_path_key(*r), *c.key);
      EXPECT_FALSE(r->is_absolute());
    } else {
      ASSERT_FALSE(r) << c.text;
      // The refusal quotes the text as it was given, not a normalized form, so the empty text
      // gives a pair of backticks with nothing between them.
      EXPECT_EQ(r.error().text(), "`" + c.text + "` is not a path inside the mods folder");
    }
  }
}

// The cases come from the table of archive entry names, so a name accepted there must be accepted
// here with the same resulting path.
TEST(CheckModPath, FollowsTheArchiveNameRuleAndNamesATooLongName) {
  for (const auto& c : test::entry_name_cases()) {
    auto r = check_mod_path(c.name);
    if (c.path) {
      ASSERT_TRUE(r) << c.name << ": " << r.error().text();
      EXPECT_EQ(mod_path_key(*r), *c.path);
    } else {
      ASSERT_FALSE(r) << c.name;
      // Only `too_long` has a message of its own; every other fault ends in the general refusal.
      EXPECT_EQ(r.error().text(), c.fault == EntryNameFault::too_long
                                      ? "`" + c.name + "` is a name too long for this system"
                                      : "`" + c.name + "` is not a path inside the mods folder");
    }
  }
}

// The lower case of a sigma depends on its place, so mapping one character at a time would not do.
// In `ΟΔΟΣ/x.dll` the slash ends the word and gives `ς`, while the sigma that opens `ΣΑ` gives
// `σ`.
TEST(ModPathKey, ComparesUnderTheFullUnicodeLowerCase) {
  EXPECT_EQ(key_for_comparison("Plugins/A.DLL"), "plugins/a.dll");
  EXPECT_EQ(key_for_comparison("ÄÖ/ΟΔΟΣ/x.dll"), "äö/οδος/x.dll") << "a sigma that ends a word is final";
  EXPECT_EQ(key_for_comparison("ΣΑ"), "σα");
}

TEST(ModsRecord, AMissingFileIsAnEmptyRecordAndAnEmptyRecordLeavesNoFile) {
  test::TempDir dir;
  auto record = read_mods_manifest(dir.path());
  ASSERT_TRUE(record) << record.error().text();
  EXPECT_EQ(record->schema, 1u);
  EXPECT_TRUE(record->mods.empty());
  // With no file on disk this write can only show that none is created; deleting one needs the
  // file put there below.
  ASSERT_TRUE(write_mods_manifest(dir.path(), *record));
  EXPECT_FALSE(fs::exists(dir / "launcher-mods.json"));

  dir.write("launcher-mods.json", R"({"schema": 1, "mods": {}})");
  ASSERT_TRUE(write_mods_manifest(dir.path(), *record));
  EXPECT_FALSE(fs::exists(dir / "launcher-mods.json")) << "the last removal deletes the file";
}

TEST(ModsRecord, ReadsLenientlyAndWritesItsOwnForm) {
  test::TempDir dir;
  // The raw string is closed and reopened around `kHash` to splice the hash in. The input has
  // unknown fields at three levels, a mod without `dirs`, and the id `b` twice, none of which is
  // an error.
  dir.write("launcher-mods.json", R"({"schema": 7, "extra": true, "mods": {
    "b": {"version": "v1", "files": [{"path": "x.dll", "sha256": ")" + kHash + R"(", "note": 1}], "more": 2},
    "a": {"version": "v0", "files": [], "dirs": ["sub"]},
    "b": {"version": "v2", "files": [{"path": "sub/y.dll", "sha256": ")" + kHash + R"("}]}
  }})");
  auto record = read_mods_manifest(dir.path());
  ASSERT_TRUE(record) << record.error().text();
  EXPECT_EQ(record->schema, 7u);
  ASSERT_EQ(record->mods.size(), 2u);
  EXPECT_EQ(record->mods.at("b").version, "v2") << "the later of two entries counts";

  ASSERT_TRUE(write_mods_manifest(dir.path(), *record));
  std::string text = test::read_text(dir / "launcher-mods.json");
  // The whole text is compared, so order and layout count. Mods come out sorted by id although `b`
  // was read first, schema 7 is kept, the unknown fields are gone, the absent `dirs` of `b`
  // becomes an empty list, and the text ends in a newline.
  EXPECT_EQ(text, R"({
  "schema": 7,
  "mods": {
    "a": {
      "version": "v0",
      "files": [],
      "dirs": [
        "sub"
      ]
    },
    "b": {
      "version": "v2",
      "files": [
        {
          "path": "sub/y.dll",
          "sha256": ")" + kHash + R"("
        }
      ],
      "dirs": []
    }
  }
}
)");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u) << "no temporary file stays";
}

TEST(ModsRecord, RefusesWhatItCannotTrust) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;  // the whole text after the file's path, or the path refusal
  };
  const std::string reading = ": the launcher does not change the mods folder: ";
  // A repeated `schema` is refused, unlike a repeated mod id, where the later entry wins.
  const std::vector<Case> cases = {
      {"a climbing path", R"({"schema":1,"mods":{"a":{"version":"v","files":[{"path":"../x","sha256":"0"}]}}})",
       "`../x` is not a path inside the mods folder"},
      {"a rooted folder", R"({"schema":1,"mods":{"a":{"version":"v","files":[],"dirs":["/etc"]}}})",
       "`/etc` is not a path inside the mods folder"},
      {"a drive", R"({"schema":1,"mods":{"a":{"version":"v","files":[{"path":"C:x","sha256":"0"}]}}})",
       "`C:x` is not a path inside the mods folder"},
      {"a repeated key", R"({"schema":1,"schema":1,"mods":{}})", "duplicate field `schema`"},
      {"a missing sha256", R"({"schema":1,"mods":{"a":{"version":"v","files":[{"path":"x"}]}}})",
       "missing field `sha256`"},
      {"a byte-order mark", "\xEF\xBB\xBF{\"schema\":1,\"mods\":{}}", ""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.write("launcher-mods.json", c.text);
    auto record = read_mods_manifest(dir.path());
    ASSERT_FALSE(record) << c.what;
    std::string text = record.error().text();
    // A leading backtick marks a path refusal, which is the entire message. Parse errors also
    // contain backticks, but not at the start, and they carry the file's path in front.
    if (c.message.starts_with("`")) {
      EXPECT_EQ(text, c.message) << c.what;
    } else {
      EXPECT_TRUE(text.starts_with("Reading " + (dir / "launcher-mods.json").string() + reading)) << c.what << ": " << text;
      // An empty `message` is found at position 0, so for the byte-order mark the prefix checked
      // above decides.
      EXPECT_NE(text.find(c.message), std::string::npos) << c.what << ": " << text;
    }
  }
}

TEST(ModsRecord, AFailedRenameKeepsTheOldRecordAndNoTemporaryFile) {
  test::TempDir dir;
  dir.write("launcher-mods.json", "old");
  Manifest record;
  // The record must hold a mod: an empty one makes the write delete the file instead of replacing
  // it.
  record.mods["a"] = Installed{"v1", {{"a.dll", kHash}}, {}};
  ModFileOps ops;
  // Only the rename is replaced; the other operations keep their defaults. The code 5 and the text
  // given here both reappear in the expected message.
  ops.rename = [](const fs::path&, const fs::path&) { return platform::FileError{5, "Access is denied"}; };
  auto s = write_mods_manifest(dir.path(), record, ops);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().text(), "Writing " + (dir / "launcher-mods.json").string() + ": Access is denied (os error 5)");
  EXPECT_EQ(test::read_text(dir / "launcher-mods.json"), "old");
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  // The one entry is the old record, so the temporary file is cleared away even when the rename
  // fails.
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace velmo::mods
