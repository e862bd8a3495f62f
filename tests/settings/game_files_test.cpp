/*
 * Checks how a game files manifest is read from JSON and how a folder on disk is held against it.
 * The manifest tests hand document text, or the shipped list, to the parser and compare entries or
 * error texts. The other tests lay out zero-filled files of the listed sizes, damage the folder
 * and compare the problems and the status note. The files never match kDigest, so the quick check
 * has to pass on presence and size alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "settings/game_files.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;

// Has the 64 hex digits a SHA-256 needs, in the lower case the parser returns.
const std::string kDigest(64, 'a');

// Gives the error text of a document that must be refused. An accepted one records a failure and
// gives an empty text, so a calling loop still runs its other cases.
std::string error_of(std::string_view doc) {
  auto r = parse_game_files_manifest(doc);
  EXPECT_FALSE(r) << doc;
  return r ? "" : r.error().text();
}

// Places every entry in the folder with its size (sparse, so large sizes cost nothing).
void lay_out(const fs::path& dir, const GameFiles& entries) {
  for (const auto& e : entries) {
    fs::path p = game_file_path(dir, e.name);
    // An ofstream creates the file but not its folders, so a nested name needs its parents first.
    fs::create_directories(p.parent_path());
    // One byte written at the end: std::filesystem of MinGW resizes no file past 2 GiB.
    std::ofstream out(p, std::ios::binary);
    // An entry without a size gets 7 bytes, an arbitrary length. Size 10 seeks to 9 and the one
    // byte makes the length 10; size 0 skips this, as there is no position before the start, and
    // the file stays empty.
    if (auto size = e.size.value_or(7); size > 0) {
      out.seekp(static_cast<std::streamoff>(size - 1));
      out.put('\0');
    }
  }
}

TEST(GameFilesManifest, ParsesNamesDigestsAndTheExpectedExe) {
  auto r = parse_game_files_manifest(R"({"title":"t","files":{
      "b\\c.bin":{"size":2,"sha256":")" + std::string(64, 'A') + R"("},
      "a.bin":{"size":1,"sha256":")" + kDigest + R"("}},
      "expected_exe":"game_scarlett_master.exe","expected_exe_size":9,
      "expected_exe_sha256":")" + kDigest + R"("})");
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 3u);
  // The document lists b\c.bin first, so this order comes from sorting. Backslashes become
  // slashes, and the upper-case digest comes back in lower case.
  EXPECT_EQ((*r)[0], (GameFileEntry{"a.bin", 1, kDigest}));
  EXPECT_EQ((*r)[1], (GameFileEntry{"b/c.bin", 2, kDigest}));
  EXPECT_EQ((*r)[2], (GameFileEntry{"game_scarlett_master.exe", 9, kDigest}));

  // Without expected_exe_sha256 the expected exe adds no entry, and that is no error.
  auto no_digest = parse_game_files_manifest(R"({"files":{"a":{"size":1,"sha256":")" + kDigest +
                                             R"("}},"expected_exe":"x.exe","expected_exe_size":9})");
  ASSERT_TRUE(no_digest);
  EXPECT_EQ(no_digest->size(), 1u);
  // An exe already listed under files is not added twice, and its listed size 1 wins over
  // expected_exe_size 9.
  auto already = parse_game_files_manifest(R"({"files":{"x.exe":{"size":1,"sha256":")" + kDigest +
                                           R"("}},"expected_exe":"x.exe","expected_exe_size":9,"expected_exe_sha256":")" +
                                           kDigest + R"("})");
  ASSERT_TRUE(already);
  EXPECT_EQ(already->size(), 1u);
  EXPECT_EQ(already->front().size, 1u);
}

TEST(GameFilesManifest, RefusesBadNamesDigestsAndShapes) {
  // Empty segments and ".." are refused wherever they stand. The last name is x\..\y once JSON has
  // decoded it; the error shows x/../y, so separators are converted before the name is judged.
  for (auto name : {"a//b", "/a", "a/", "x/../y", "..", R"(x\\..\\y)"}) {
    EXPECT_EQ(error_of(R"({"files":{")" + std::string(name) + R"(":{"size":1,"sha256":")" + kDigest + R"("}}})"),
              "The game files manifest has a bad name: " +
                  std::string(name == std::string_view(R"(x\\..\\y)") ? "x/../y" : name));
  }
  EXPECT_TRUE(parse_game_files_manifest(R"({"files":{"./a":{"size":1,"sha256":")" + kDigest + R"("}}})"));
  // One digest is a digit short, the other has the right length but a letter that is not hex, so
  // each check is tested alone.
  for (auto digest : {std::string(63, 'a'), std::string(63, 'a') + "g"}) {
    EXPECT_EQ(error_of(R"({"files":{"a":{"size":1,"sha256":")" + digest + R"("}}})"),
              "The game files manifest has a bad SHA-256 for a");
  }
  // In order: no files object, a repeated key, text after the document, a missing digest and a
  // negative size.
  for (auto doc : {R"({})", R"({"files":{},"files":{}})", R"({"files":{}} [])",
                   R"({"files":{"a":{"size":1}}})", R"({"files":{"a":{"size":-1,"sha256":null}}})"}) {
    EXPECT_TRUE(error_of(doc).starts_with("Reading the game files manifest: ")) << doc;
  }
}

TEST(GameFilesManifest, TheShippedDocumentListsTheWholePackage) {
  const GameFiles& m = game_files_manifest();
  ASSERT_EQ(m.size(), 109u);
  EXPECT_EQ(m.front().name, "Bink2Scarlett.dll");
  EXPECT_EQ(m[107].name, "xbs_splash.png");
  // The exe stands last although g sorts before x: it follows the sorted names instead of being
  // sorted among them.
  EXPECT_EQ(m.back(), (GameFileEntry{"game_scarlett_master.exe", 120181760, std::nullopt}));
  for (const auto& e : m) {
    // This size needs 37 bits, so a 32-bit size field would cut it short.
    if (e.name == "levels.rpf") { EXPECT_EQ(e.size, 76155065056u); }
    if (e.name == "Update.alignmentchunk") { EXPECT_EQ(e.size, 1u); }
  }
}

TEST(GameFilesManifest, UnknownSizesNeverFailARealGameFolder) {
  test::TempDir dir;
  lay_out(dir.path(), game_files_manifest());
  // The 105 entries without a size were laid out with 7 bytes and still count as there; only the 4
  // known sizes are compared.
  auto [line, problems] = game_files_status_line(dir.path().string(), "", std::nullopt,
                                                 game_files_manifest());
  EXPECT_EQ(line, "Game files: all 109 there; 4 sizes checked");
  EXPECT_TRUE(problems.empty());
  fs::remove(dir / "anim.rpf");
  EXPECT_EQ(quick_game_files_problems(dir.path()),
            (std::vector<GameFileProblem>{{"anim.rpf", "missing", std::nullopt, std::nullopt}}));
}

// Each test gets its own folder with 14 intact entries: f00 to f11, data.rpf and the exe that
// marks a game folder.
class QuickTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  GameFiles entries;
  void SetUp() override {
    for (int i = 0; i < 12; ++i) entries.push_back({fmt::format("f{:02}.rpf", i), 10, kDigest});
    entries.push_back({"data.rpf", 481544304, kDigest});
    entries.push_back({"game_scarlett_master.exe", 3, kDigest});
    lay_out(dir.path(), entries);
  }
  std::string note(std::string_view launch = "", std::optional<std::string> env = {}) {
    return game_files_note(dir.path().string(), launch, env, entries);
  }
};

TEST_F(QuickTest, MissingFilesFoldersAndWrongSizesAreProblems) {
  fs::remove(dir / "f00.rpf");
  // A folder that bears the file's name still counts as a missing file.
  fs::create_directory(dir / "f00.rpf");
  fs::resize_file(dir / "data.rpf", 481544303);
  auto problems = quick_game_files_problems(dir.path(), entries);
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(format_problem_line(problems[0]), "  f00.rpf (missing)");
  EXPECT_EQ(format_problem_line(problems[1]), "  data.rpf (481544303 bytes, expected 481544304)");
  // The byte counts are shown only when both sizes are known; with one of them the bare state word
  // is used.
  EXPECT_EQ(problem_detail({"x", "changed", std::nullopt, 1}), "changed");
  EXPECT_EQ(note(),
            "Game files: 2 of 14 missing or of another size; starting anyway. If the game stops "
            "while loading, copy the whole game again from your own Xbox:\n"
            "  f00.rpf (missing)\n"
            "  data.rpf (481544303 bytes, expected 481544304)");
}

TEST_F(QuickTest, TheRunNoteShowsTenProblemsAndCountsTheRest) {
  for (int i = 0; i < 12; ++i) fs::remove(dir / fmt::format("f{:02}.rpf", i));
  std::string twelve = note();
  EXPECT_TRUE(twelve.ends_with("  f09.rpf (missing)\n  and 2 more")) << twelve;
  auto ten = quick_game_files_problems(dir.path(), entries);
  // Exactly ten problems fit, so no "and 0 more" line may follow.
  ten.resize(10);
  EXPECT_EQ(problem_lines(ten, true).size(), 10u);
  EXPECT_EQ(problem_lines(quick_game_files_problems(dir.path(), entries), false).size(), 12u);
  EXPECT_EQ(note().find("  and"), twelve.find("  and"));
}

TEST_F(QuickTest, NoGameExeMeansNotCheckedAndTheSkipSwitchOnlyTurnsOn) {
  EXPECT_EQ(note(), "Game files: all 14 there; 14 sizes checked");
  // The other 13 files are still there, but without the exe the folder gets the same answer as an
  // empty path.
  fs::remove(dir / "game_scarlett_master.exe");
  EXPECT_EQ(note(), "Game files: not checked (no game folder)");
  EXPECT_EQ(game_files_note("", "", std::nullopt, entries), "Game files: not checked (no game folder)");

  const std::string skipped = "Game files: not checked (TAVERIN_SKIP_FILE_CHECK is set)";
  // The exe is gone by now, so these also show that the switch is looked at before the folder. A 0
  // in the launch text cannot undo a 1 in the environment.
  EXPECT_EQ(note("TAVERIN_SKIP_FILE_CHECK=0", "1"), skipped);
  EXPECT_EQ(note("TAVERIN_SKIP_FILE_CHECK=no"), skipped);
  EXPECT_NE(note("TAVERIN_SKIP_FILE_CHECK= 0 "), skipped);
  struct Case {
    const char* text;
    std::optional<std::string> env;
    bool skipped;
  };
  // Only an empty value or a 0, after trimming, leaves the check on; "00" and "false" skip it.
  // Names are case-sensitive.
  const Case cases[] = {{"", std::nullopt, false}, {"", "", false},      {"", " 0 ", false},
                        {"", "00", true},          {"", "false", true},  {"TAVERIN_SKIP_FILE_CHECK=1", std::nullopt, true},
                        {"TAVERIN_SKIP_FILE_CHECK=", "0", false},       {"taverin_skip_file_check=1", std::nullopt, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(file_check_skipped(c.text, c.env), c.skipped) << c.text << " / " << c.env.value_or("none");
  }
}

}  // namespace
}  // namespace velmo
