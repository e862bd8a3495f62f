/*
 * Covers the launcher's NVIDIA and GPU set-up steps: the per-program GPU preference in the
 * registry, the shader heap's size, the elevated run that raises it, and the check that asks the
 * core about the profile. The registry is redirected to a temporary folder, pkexec is a fake on
 * its own program path, and the core is a scripted fake that records its starts. Whether the core
 * ran at all is therefore as visible as what the launcher made of its answer.
 */
#include "process/gpu_preference.hpp"

#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "main/windows_helpers.hpp"
#include "platform/registry.hpp"
#include "process/fake_core_fixture.hpp"
#include "process/fake_pkexec.hpp"
#include "process/scoped_env.hpp"
#include "support/fake_programs.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class GpuPreference : public ::testing::Test {
 protected:
  // The store folder is a process-wide setting, so the destructor has to clear it, or later tests
  // would use a deleted folder. Its body runs before the members are destroyed, while the folder
  // still exists.
  GpuPreference() { platform::set_registry_store_folder(store_.path()); }
  ~GpuPreference() override { platform::set_registry_store_folder({}); }

  // The value's name is the program's full path; nullopt means that nothing is stored for it.
  std::optional<std::string> stored(const fs::path& exe) {
    return reg_query_value(std::string(kGpuPreferencesKey), exe.string());
  }

  test::TempDir store_;
  test::FakeCore core_;
};

// The return value tells whether something was written: true the first time, false once the value
// is in place, and true again after another preference was stored.
TEST_F(GpuPreference, WritesHighPerformanceOnceAndReplacesAnotherPreference) {
  EXPECT_TRUE(ensure_gpu_preference(core_.exe()));
  EXPECT_EQ(stored(core_.exe()), "GpuPreference=2;");
  EXPECT_FALSE(ensure_gpu_preference(core_.exe()));

  platform::registry_set(std::string(kGpuPreferencesKey), core_.exe().string(), "REG_SZ",
                         "GpuPreference=1;");
  EXPECT_TRUE(ensure_gpu_preference(core_.exe()));
  EXPECT_EQ(stored(core_.exe()), "GpuPreference=2;");
}

// The wanted entry is only one part of this value. Writing the plain "GpuPreference=2;" over it
// would lose the other setting.
TEST_F(GpuPreference, LeavesAValueThatAlreadyAsksForIt) {
  platform::registry_set(std::string(kGpuPreferencesKey), core_.exe().string(), "REG_SZ",
                         "SwapEffectUpgradeEnable=1;GpuPreference=2;");
  EXPECT_FALSE(ensure_gpu_preference(core_.exe()));
  EXPECT_EQ(stored(core_.exe()), "SwapEffectUpgradeEnable=1;GpuPreference=2;");
}

TEST_F(GpuPreference, AMissingCoreWritesNothing) {
  auto missing = core_.folder() / "gone.exe";
  EXPECT_FALSE(ensure_gpu_preference(missing));
  EXPECT_EQ(stored(missing), std::nullopt);
}

TEST(NvHeapSize, FollowsTheVideoMemory) {
  HardwareInfo hw;
  // Hardware with no known video memory gets the smaller size, as 8 GiB does; the step to 2048
  // lies above 8 and at or below 12 GiB.
  EXPECT_EQ(nv_heap_size_mib(hw), 1024u);
  hw.vram_bytes = 8ull << 30;
  EXPECT_EQ(nv_heap_size_mib(hw), 1024u);
  hw.vram_bytes = 12ull << 30;
  EXPECT_EQ(nv_heap_size_mib(hw), 2048u);
}

TEST(NvHeapScript, QuotesEverySingleQuotationMarkPowerShellKnows) {
  EXPECT_EQ(quote_powershell("D:\\Player's games"), "D:\\Player''s games");
  // ‘ ’ ‚ ‛ end a single-quoted PowerShell string as ' does.
  EXPECT_EQ(quote_powershell("a\u2018b\u2019c\u201ad\u201be"),
            "a\u2018\u2018b\u2019\u2019c\u201a\u201ad\u201b\u201be");
  EXPECT_EQ(quote_powershell("\u201c\u00e9\u201d"), "\u201c\u00e9\u201d");

  // Both paths pass through the quoting. -ErrorAction Stop makes a failed start throw, so it
  // reaches the catch and its exit code 1223 rather than reading $p.ExitCode.
  EXPECT_EQ(nv_heap_script("D:\\Player\u2019s games\\taverin.exe", "D:\\Player\u2019s games", 2048),
            "try { $p = Start-Process -FilePath 'D:\\Player\u2019\u2019s games\\taverin.exe' "
            "-ArgumentList 'nv-profile','--mb','2048' -WorkingDirectory "
            "'D:\\Player\u2019\u2019s games' -Verb RunAs -Wait -PassThru -WindowStyle Hidden "
            "-ErrorAction Stop; exit $p.ExitCode } catch { exit 1223 }");
}

class HeapRaiseTest : public ::testing::Test {
 protected:
  void install_pkexec(std::string_view answer) { pkexec_.answer(answer); }

  test::FakePkexec pkexec_;
  test::FakeCore core_;
};

TEST_F(HeapRaiseTest, ApprovedRunsTheCoreElevatedWithTheSize) {
  install_pkexec("approve");
  // Exit code 5 keeps two answers apart: the prompt was accepted, yet the raise did not succeed.
  core_.script({{"calls", {{{"when", {"nv-profile", "--mb"}}, {"exit", 5}}}}});
  HeapRaise raise = raise_nv_heap_elevated(core_.exe(), core_.folder(), 2048);
  EXPECT_TRUE(raise.accepted);
  EXPECT_EQ(raise.exit_code, 5u);
  EXPECT_FALSE(raise.succeeded());
  ASSERT_EQ(core_.calls().size(), 1u);
  EXPECT_EQ(core_.calls()[0]["args"], json({"nv-profile", "--mb", "2048"}));
  EXPECT_EQ(fs::path(core_.calls()[0]["cwd"].get<std::string>()), core_.folder());

  // With no call scripted the fake core ends with 0, which is what succeeded() asks for besides
  // the approval.
  core_.script({{"calls", json::array()}});
  EXPECT_TRUE(raise_nv_heap_elevated(core_.exe(), core_.folder(), 1024).succeeded());
}

TEST_F(HeapRaiseTest, DismissedRefusedOrUnavailableIsNotAccepted) {
  // Comes before the first install_pkexec, so this is the case with no pkexec to be found.
  EXPECT_FALSE(raise_nv_heap_elevated(core_.exe(), core_.folder(), 1024).accepted);
  for (const char* answer : {"dismiss", "refuse"}) {
    install_pkexec(answer);
    EXPECT_FALSE(raise_nv_heap_elevated(core_.exe(), core_.folder(), 1024).accepted) << answer;
  }
  EXPECT_TRUE(core_.calls().empty());
}

// The folder is entered on the elevated side; a '=' in the core's path must not turn it into a
// variable, which would run its first argument as the program instead.
TEST_F(HeapRaiseTest, TheCoreRunsInItsFolderWhateverThePathHolds) {
  install_pkexec("approve");
  // A folder and program name to install the fake core under, and whether it is expected to run
  // from there.
  struct Place {
    const char* folder;
    const char* name;
    bool runs;
  };
  test::TempDir dir;
  // A '=' in the folder does no harm, since the folder is entered first. In the program's own name
  // it does matter: that raise must be reported as not accepted, and the core must leave no
  // record.
  for (const Place& p : {Place{"plain folder", "taverin.exe", true},
                         Place{"games=old", "taverin.exe", true},
                         Place{"games", "taverin=1.exe", false}}) {
    const fs::path folder = dir / p.folder;
    const fs::path exe = test::install_fake("fake_core", folder, p.name);
    EXPECT_EQ(raise_nv_heap_elevated(exe, folder, 1024).accepted, p.runs) << p.folder << p.name;
    const fs::path calls = folder / "fake-core-calls.jsonl";
    if (!p.runs) {
      EXPECT_FALSE(fs::exists(calls)) << p.name;
      continue;
    }
    ASSERT_TRUE(fs::exists(calls)) << "the core did not run in " << p.folder;
    // The whole file is parsed as one value, which works because each folder sees a single start.
    json call = json::parse(test::read_text(calls));
    EXPECT_EQ(call["args"], json({"nv-profile", "--mb", "1024"})) << p.folder;
    EXPECT_EQ(fs::path(call["cwd"].get<std::string>()), folder) << p.folder;
  }
}

TEST(NvProfileCheck, GivesTheExitCodeUnderTheLaunchersOwnEnvironment) {
  test::FakeCore core;
  // Set in the launcher's own environment before the check, and expected unchanged in the child's.
  test::ScopedEnv inherited("TAVERIN_LOG", "trace");
  core.script({{"calls", {{{"when", {"nv-profile", "--check"}}, {"exit", 1}}}}});
  EXPECT_EQ(nv_profile_check(core.exe(), core.folder()), 1u);
  ASSERT_EQ(core.calls().size(), 1u);
  EXPECT_EQ(core.calls()[0]["env"]["TAVERIN_LOG"], "trace");

  EXPECT_EQ(nv_profile_check(core.folder() / "missing.exe", core.folder()), std::nullopt);
}

TEST(NvProfileCheck, AHungCoreIsEndedAtTheLimitOrOnAStop) {
  test::FakeCore core;
  core.script({{"calls", {{{"steps", {{{"hang", true}}}}}}}});
  // An answer that does not come within the limit is nullopt, the same as for a core that cannot
  // be started.
  EXPECT_EQ(nv_profile_check(core.exe(), core.folder(), {.limit = std::chrono::milliseconds(100)}),
            std::nullopt);

  int asked = 0;
  // The hour's limit leaves the hook as the only way out. It is asked once per poll, says no twice
  // and yes the third time; the count of 3 shows that it is not asked again after that.
  NvCheckWait stopped{.limit = std::chrono::hours(1),
                      .poll = std::chrono::milliseconds(5),
                      .stop_requested = [&] { return ++asked >= 3; }};
  EXPECT_EQ(nv_profile_check(core.exe(), core.folder(), stopped), std::nullopt);
  EXPECT_EQ(asked, 3);
}

TEST(NvProfileCheck, AStopOfTheOperationEndsTheCheckAtOnceThroughTheSlot) {
  test::FakeCore core;
  core.script({{"calls", {{{"steps", {{{"hang", true}}}}}}}});
  ProcessSlotCell cell;
  // Marks the slot as taken by a play operation, the one that stop_operation is to end below.
  ASSERT_TRUE(cell.with([](ProcessSlot& s) { s.kind = static_cast<std::uint8_t>(Kind::play); }));
  // Nothing but the slot can end it: no stop hook, an hour's limit.
  auto check = std::async(std::launch::async, [&] {
    return nv_profile_check(core.exe(), core.folder(),
                            {.limit = std::chrono::hours(1), .poll = std::chrono::milliseconds(5),
                             .slot = &cell});
  });
  // Looks at the child inside cell.with, because the checking thread changes the same slot.
  auto in_slot = [&] { return *cell.with([](ProcessSlot& s) { return s.child != nullptr; }); };
  // Stopping before the child is in the slot would not test what is meant, so the loop waits for
  // it, for 20 seconds at most.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!in_slot() && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  ASSERT_TRUE(in_slot()) << "the check's child never reached the slot";

  // As the window's close does: the child is ended by the stop itself.
  EXPECT_TRUE(stop_operation(cell));
  // A bounded wait, so a check that ignores the stop fails here instead of blocking in get() for
  // the hour.
  ASSERT_EQ(check.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(check.get(), std::nullopt) << "a check ended by a stop is no answer";
  EXPECT_FALSE(in_slot()) << "the slot is left as it was found";
}

}  // namespace
}  // namespace velmo
