/*
 * Checks the text that describes a user's PC and setup, and the redaction of user names that it
 * relies on. The tests fill a Config, a PcInfoSources and small files in a temporary folder, then
 * compare what build_pc_info_text returns. Two of them compare the whole text, so a new, moved or
 * reworded line shows up there, while the last looks for single lines.
 */
#include "diagnostics/pc_info.hpp"

#include <gtest/gtest.h>

#include "diagnostics/game_files_check.hpp"
#include "support/temp_dir.hpp"

namespace velmo::diagnostics {
namespace {

namespace fs = std::filesystem;

TEST(RedactUserNames, OnlyTheNameOfAProfileOrHomePathGoes) {
  struct Case {
    const char* text;
    const char* redacted;
  };
  // A name runs from the separator after a whole "Users", "home" or "Documents and Settings" part
  // to the next separator or closing mark, so "Ann Lee" goes as one name and "/homeless/ann"
  // stays. Shared folders such as Public and Default keep their names. Text that is already
  // redacted comes out unchanged, so a second pass does no harm.
  const Case cases[] = {
      {R"(C:\Users\Ann Lee\AppData\x)", R"(C:\Users\<user>\AppData\x)"},
      {R"(dir="c:\USERS\bob\cache")", R"(dir="c:\USERS\<user>\cache")"},
      {"/home/ann/.local/share/x", "/home/<user>/.local/share/x"},
      {"cache=/home/ann;next=1", "cache=/home/<user>;next=1"},
      {R"(C:\Users\Public\Games and C:\Users\Default\x)", R"(C:\Users\Public\Games and C:\Users\Default\x)"},
      {R"(C:\Users\All Users\x)", R"(C:\Users\All Users\x)"},
      {"ends with /home/zoë", "ends with /home/<user>"},
      {"(/Users/carl/x) [/home/dan/y]", "(/Users/<user>/x) [/home/<user>/y]"},
      // Wherever the part stands, whatever comes before it; only the folder name changes.
      {"a/home/ann/x and /homeless/ann", "a/home/<user>/x and /homeless/ann"},
      {"a,/home/alice", "a,/home/<user>"},
      {"cwd|/home/alice|next", "cwd|/home/<user>|next"},
      {"/var/home/alice/x", "/var/home/<user>/x"},
      {"/mnt/c/Users/alice/x", "/mnt/c/Users/<user>/x"},
      {"/home/alice/.wine/drive_c/users/alice/AppData", "/home/<user>/.wine/drive_c/users/<user>/AppData"},
      {R"(Z:\home\alice\x)", R"(Z:\home\<user>\x)"},
      {R"(\\SERVER\Users\alice\x)", R"(\\SERVER\Users\<user>\x)"},
      {"file=C:%5CUsers%5Calice%5Cx&y=1", "file=C:%5CUsers%5C<user>%5Cx&y=1"},
      {"C:%2fusers%2falice", "C:%2fusers%2f<user>"},
      {R"(C:\Documents and Settings\alice\x)", R"(C:\Documents and Settings\<user>\x)"},
      {R"((C:\Users\alice))", R"((C:\Users\<user>))"},
      {R"([C:\Users\alice], {C:\Users\bob})", R"([C:\Users\<user>], {C:\Users\<user>})"},
      {R"(C:\Users\Default User\x)", R"(C:\Users\Default User\x)"},
      {"/home/", "/home/"},
      {"users/alice", "users/<user>"},
      {"myusers/alice", "myusers/alice"},
      {"/home//x\n/home/<user>/y", "/home//<user>\n/home/<user>/y"},
      // JSON writes a backslash twice.
      {R"("C:\\Users\\ann\\c")", R"("C:\\Users\\<user>\\c")"},
      {"two\n/home/a\r\n/home/b", "two\n/home/<user>\r\n/home/<user>"},
  };
  for (const auto& c : cases) EXPECT_EQ(redact_user_names(c.text), c.redacted) << c.text;
}

// The values need work before they are shown: 11.99 and 31.9 round to 12 GB and 32 GB, and the
// hexadecimal 0x1290 is 4752, which is appended to the system version as 10.0.22631.4752.
PcInfoSources sample_pc() {
  PcInfoSources s;
  s.gpu = "NVIDIA GeForce RTX 4070";
  s.vram_gib = 11.99;
  s.ram_gib = 31.9;
  s.os = "Windows 11 · 10.0.22631";
  s.driver = "572.16";
  s.ubr = "0x1290";
  s.display_version = "23H2";
  return s;
}

TEST(PcInfoText, AFreshSetupReadsDefaultsEverywhere) {
  test::TempDir dir;
  Config config;
  PcInfoSources s;
  s.os = "Linux 6.1.0";
  // Values that are not known either read "unknown" or "default", as for the GPU, or leave their
  // line out, as for the RAM. The diagnostic mode line is absent because the flag is false.
  EXPECT_EQ(build_pc_info_text(config, dir / "data", false, s),
            "Velmo launcher info\n"
            "Launcher: 2.1.4\n"
            "System: Linux 6.1.0\n"
            "GPU: unknown\n"
            "Profile: Series S\n"
            "Upscaler: default\n"
            "Frame generation: default\n"
            "Resolution: default\n"
            "Texture detail: default\n"
            "Game folder found: no\n"
            "taverin.exe found: no\n"
            "Game files: not checked (no game folder)\n");
}

TEST(PcInfoText, AFilledSetupWithProblemsAndTheLastFullCheck) {
  test::TempDir dir;
  const fs::path data = dir / "data";
  dir.write("core-data/7952987A/settings.ini",
            "picture_preset=ps5-pro\nupscaler_mode=quality\nframe_generation=2x\n"
            "texture_detail=1 level down\nneural_rendering=on\nresolution=2160p\n");
  // Three bytes, the size listed for this file below, so it counts as present and correct. The 25
  // others do not exist, which gives 25 of 26.
  dir.write("game/game_scarlett_master.exe", "exe");
  auto core = dir.write("core/taverin.exe", "core");
  GameFiles entries = {{"game_scarlett_master.exe", 3, std::nullopt}};
  for (int i = 0; i < 25; ++i) entries.push_back({fmt::format("m{:02}.bin", i), 1, std::nullopt});
  std::string report = "Full game file check\nChecked: 2026-12-30 10:00 UTC\nResult: 12 of 109 files differ\n"
                       "Read: 1.0 GiB in 3 s\nFiles that differ:\n";
  for (int i = 0; i < 12; ++i) report += fmt::format("  f{:02}.bin (changed)\r\n", i);
  // This closing line is not taken over. The text shows ten of the twelve listed files and counts
  // the rest itself, so it ends with "and 2 more".
  report += "  and 9 more\n";
  dir.write("data/logs/game-files-check.txt", report);

  Config config;
  config.paths.gameDir = (dir / "game").string();
  config.paths.taverinExe = core.string();
  config.paths.dataDir = (dir / "core-data").string();
  config.launch.console = "series-x";
  // The launch setting wins over the 2160p in settings.ini. The upscaler has no such value, so its
  // line shows "default" with the mode from the ini in brackets.
  config.launch.resolution = "1440p";
  config.launch.dlssPreset = "K";
  config.launch.useMfgUnlocker = true;
  // The piece without "=" is dropped, and the user name in the path is redacted although it
  // contains a space.
  config.launch.advanced = R"(TAVERIN_CACHE_DIR=C:\Users\Ann Lee\cache; TAVERIN_X=1; broken)";
  PcInfoSources s = sample_pc();
  // A pointer to the local list, which therefore has to outlive the call that builds the text.
  s.entries = &entries;

  std::string expected =
      "Velmo launcher info\n"
      "Launcher: 2.1.4\n"
      "System: Windows 11 · 10.0.22631.4752 (23H2)\n"
      "GPU: NVIDIA GeForce RTX 4070, 12 GB VRAM, driver 572.16\n"
      "RAM: 32 GB\n"
      "Profile: PS5 Pro (Series X)\n"
      "Upscaler: default (quality)\n"
      "Frame generation: 2x\n"
      "Resolution: 1440p\n"
      "Texture detail: 1 level down\n"
      "DLSS preset: K\n"
      "MFG Unlocker: on\n"
      "DLSS 5 (Neural Rendering): on\n"
      "Advanced options: TAVERIN_CACHE_DIR=C:\\Users\\<user>\\cache; TAVERIN_X=1\n"
      "Diagnostic mode: on for the next PLAY\n"
      "Game folder found: yes\n"
      "taverin.exe found: yes\n"
      "Game files: 25 of 26 missing or of another size:\n";
  for (int i = 0; i < 10; ++i) expected += fmt::format("  m{:02}.bin (missing)\n", i);
  expected += "  and 15 more\n";
  expected += "Full game file check (2026-12-30 10:00 UTC): 12 of 109 files differ\n";
  // The report's lines end in "\r\n", but the expected ones in "\n" alone, so the carriage return
  // has to be removed.
  for (int i = 0; i < 10; ++i) expected += fmt::format("  f{:02}.bin (changed)\n", i);
  expected += "  and 2 more\n";
  EXPECT_EQ(build_pc_info_text(config, data, true, s), expected);
}

TEST(PcInfoText, ProfileUpscalerAndSystemLineRules) {
  test::TempDir dir;
  struct Case {
    const char* console;
    const char* ini;
    const char* ubr;
    const char* line;
  };
  // The ini's ps5-pro preset does not change the profile under series-s, unlike under series-x in
  // the test above. A doubled prefix is tolerated, so 0x0x1f gives 31, while "zz" is no number and
  // adds nothing. Lines that end in a newline also check that nothing follows the value.
  const Case cases[] = {
      {"series-s", "picture_preset=ps5-pro\n", "", "Profile: Series S"},
      {"series-x", "", "", "Profile: Series X"},
      {"custom", "", "", "Profile: custom"},
      {"series-s", "upscaler=fsr\nupscaler_mode=default\n", "", "Upscaler: fsr\n"},
      {"series-s", "neural_rendering=off\n", "", "Frame generation: default\n"},
      {"series-s", "", "0x0x1f", "System: W.31 (23H2)\n"},
      {"series-s", "", "zz", "System: W (23H2)\n"},
  };
  for (const auto& c : cases) {
    // Overwrites the same file in each round, so no setting carries over from the case before.
    dir.write("d/7952987A/settings.ini", c.ini);
    Config config;
    config.launch.console = c.console;
    config.paths.dataDir = (dir / "d").string();
    PcInfoSources s;
    s.os = "W";
    // An empty string in the table means that the value is not known, so the field stays unset.
    if (*c.ubr) s.ubr = c.ubr;
    s.display_version = "23H2";
    auto text = build_pc_info_text(config, dir / "data", false, s);
    EXPECT_NE(text.find(c.line), std::string::npos) << c.line << "\n" << text;
    // Holds for the case with neural_rendering=off too: the line appears when the feature is on,
    // not to say that it is off.
    EXPECT_EQ(text.find("DLSS 5"), std::string::npos);
  }
}

}  // namespace
}  // namespace velmo::diagnostics
