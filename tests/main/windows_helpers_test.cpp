/*
 * Checks the helpers that deal with the system outside the launcher: reading a value out of
 * reg.exe text, capturing a child's output, opening links and folders, and asking whether a window
 * is in front. The parser runs on literal text. The link tests put a fake xdg-open first on PATH
 * and read the calls.txt it leaves beside itself, so no real browser starts.
 */
#include "main/windows_helpers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "main/build_settings.hpp"
#include "platform/registry.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

TEST(RegQuery, ParsesReqExeOutput) {
  const std::string out =
      "\r\nHKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers\r\n"
      "    HwSchModeX    REG_DWORD    0x1\r\n"
      "    HwSchMode    REG_DWORD    0x2\r\n\r\n";
  struct Case {
    std::string output, value;
    std::optional<std::string> data;
  };
  // The value name must match as a whole: HwSchModeX stands first in the sample, and a prefix
  // match would answer 0x1. Data runs to the end of the line, so the space in "Zerath VI" survives
  // while trailing blanks are cut.
  const std::vector<Case> cases = {
      {out, "HwSchMode", "0x2"},
      {"    HwSchMode\tREG_DWORD\t\t0x2  \n", "HwSchMode", "0x2"},
      {"    Name    REG_SZ    C:\\Games\\Zerath VI\\taverin.exe\r\n", "Name", "C:\\Games\\Zerath VI\\taverin.exe"},
      {"    HwSchMode    REG_SZ\r\n", "HwSchMode", std::nullopt},  // empty data
      {out, "Missing", std::nullopt},
      {out, "hwschmode", std::nullopt},  // names compare case-sensitively
      {"", "HwSchMode", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_reg_query_output(c.output, c.value), c.data) << c.value;
}

TEST(RegQuery, StandInStoreShowsWhatWasWritten) {
  test::TempDir dir;
  // The store folder outlives this test's scope, so the last line sets it back; otherwise later
  // registry calls would look in a deleted folder.
  platform::set_registry_store_folder(dir.path());
  const std::string key = R"(HKCU\Software\Microsoft\DirectX\UserGpuPreferences)";
  EXPECT_EQ(reg_query_value(key, "/games/taverin.exe"), std::nullopt);
  ASSERT_TRUE(platform::registry_set(key, "/games/taverin.exe", "REG_SZ", "GpuPreference=2;"));
  EXPECT_EQ(reg_query_value(key, "/games/taverin.exe"), "GpuPreference=2;");
  platform::set_registry_store_folder({});
}

TEST(RunHiddenCapture, ReturnsStandardOutputOrNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "sh prints the bytes that are not UTF-8; a Windows child's arguments are UTF-16";
#endif
  // The octal escapes print a valid e-acute and then the lone byte FF, which must come back as
  // U+FFFD. The text on standard error is left out, and exit code 4 does not turn the output into
  // nothing.
  auto out = run_hidden_capture("sh", {"-c", "printf 'caf\\303\\251 \\377'; echo err >&2; exit 4"});
  ASSERT_TRUE(out);
  EXPECT_EQ(*out, "caf\xC3\xA9 \xEF\xBF\xBD");
  // Only a program that cannot be started gives no value.
  EXPECT_EQ(run_hidden_capture("/no/such/program", {}), std::nullopt);
}

TEST(OpenLink, OpensKnownNamesOnlyThroughTheDesktopOpener) {
#ifdef _WIN32
  GTEST_SKIP() << "xdg-open is Linux's; Windows opens links through Explorer";
#endif
  test::TempDir dir;
  test::install_fake("fake_opener", dir.path(), "xdg-open");
  // The fake must be on PATH before the first open_link, since the opener is found by its bare
  // name.
  test::PathPrepend path(dir.path());

  // The community link as a build that was given one has it.
  const auto table = link_table({.release_repository = "velmo-test/velmo",
                                 .benchmark_tool = kNotSet,
                                 .community = "https://discord.gg/velmo"});
  // Link names compare case-sensitively, so "Discord" is unknown although "discord" opens two
  // lines below.
  EXPECT_EQ(open_link("Discord", table).error().text(), "Unknown link");
  ASSERT_TRUE(open_link("discord", table));
  ASSERT_TRUE(show_in_explorer(dir.path()));
  // The opener is not waited for: its two records appear when both copies have run, which a
  // busy machine may take a while to get to.
  auto calls = dir / "calls.txt";
  std::string seen;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    seen = test::read_text(calls);
    // One line break per record, so two mean that both calls are complete. At the deadline the
    // loop just ends, and the checks below fail with the text seen so far.
    if (std::count(seen.begin(), seen.end(), '\n') >= 2) break;
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(seen.find("https://discord.gg/velmo\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find(dir.path().string() + "\n"), std::string::npos) << seen;
  // This is the table of the build under test, so an address may be unset, but never some other
  // scheme.
  for (const auto& l : links()) {
    EXPECT_TRUE(l.url.starts_with("https://") || l.url == kNotSet) << l.name;
  }
}

TEST(OpenLink, ALinkWithoutAnAddressIsNotOfferedAndOpensNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "xdg-open is Linux's; Windows opens links through Explorer";
#endif
  const auto unset = link_table({.release_repository = kNotSet, .benchmark_tool = kNotSet,
                                 .community = kNotSet});
  // These three have addresses that do not come from the build settings, so they stay on offer
  // when every setting is unset.
  EXPECT_EQ(set_link_names(unset),
            (std::vector<std::string>{"nvidia-driver", "xess-license", "dlssnr-source"}));
  test::TempDir dir;
  test::install_fake("fake_opener", dir.path(), "xdg-open");
  test::PathPrepend path(dir.path());
  for (const char* name : {"nevrel", "velmo-releases", "discord"}) {
    // A known name without an address gets its own sentence, distinct from the "Unknown link" of a
    // name that is not in the table.
    auto r = open_link(name, unset);
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().text(),
              fmt::format("This build has no address for the link {}, so nothing was opened.", name));
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "calls.txt")) << "the opener was started";

  const auto set = link_table({.release_repository = "velmo-test/velmo",
                               .benchmark_tool = "https://tool.test/nevrel",
                               .community = "https://chat.test/velmo"});
  EXPECT_EQ(set_link_names(set).size(), 6u);
  // The repository is given as owner/name and the address is built from it, while the other two
  // settings are whole addresses. The index also pins the table's order.
  EXPECT_EQ(set[1].url, "https://github.com/velmo-test/velmo/releases");
  // The address shown for a link is the one it opens, and none while it is not set.
  EXPECT_EQ(link_address("nevrel", set), "https://tool.test/nevrel");
  EXPECT_EQ(link_address("nevrel", unset), std::nullopt);
  EXPECT_EQ(link_address("Nevrel", set), std::nullopt);
}

TEST(WindowIsForeground, NoWindowIsAnError) {
  auto r = is_window_foreground(nullptr);
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().text().empty());
}

}  // namespace
}  // namespace velmo
