// The fixes: their dispatch and texts, the elevated script as text, and on this system the
// approval asked through pkexec (a fake) with the registry stand-in holding the change.
#include <gtest/gtest.h>

#include <fstream>

#include "main/hardware_probe.hpp"
#include "main/windows_helpers.hpp"
#include "pcsetup/pc_checks.hpp"
#include "pcsetup/pc_fix.hpp"
#include "platform/registry.hpp"
#include "process/core_command.hpp"
#include "process/fake_pkexec.hpp"
#include "process/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace velmo::pcsetup {
namespace {

namespace fs = std::filesystem;

TEST(PcFix, TheElevatedScriptDoublesTheCommandsQuotes) {
  // The command sits inside a single-quoted PowerShell string, where a quote is written twice. The
  // three quotes at its end are therefore the doubled closing quote of the path and then the end
  // of the string. `-PassThru` supplies the process whose exit code the script hands on.
  EXPECT_EQ(elevated_powershell_script("Set-X -Value 'C:\\pagefile.sys 0 0'"),
            "$p = Start-Process powershell.exe -Verb RunAs -WindowStyle Hidden -Wait -PassThru -ArgumentList "
            "'-NoProfile','-NonInteractive','-Command','Set-X -Value ''C:\\pagefile.sys 0 0'''; exit $p.ExitCode");
}

// The whole text has to be one letter and a colon. `C:' ; x` starts well but is longer, so it is
// replaced by `C:` and not cut short.
TEST(PcFix, OnlyADrivesFormIsTakenForTheSystemDrive) {
  EXPECT_EQ(checked_system_drive("D:"), "D:");
  EXPECT_EQ(checked_system_drive(std::nullopt), "C:");
  EXPECT_EQ(checked_system_drive("C:' ; x"), "C:");
  EXPECT_EQ(checked_system_drive("1:"), "C:");
  EXPECT_EQ(checked_system_drive(""), "C:");
}

// Holds one core file, one registry store and one fake pkexec for each test. `env_` starts with
// the live functions, so what a test does not replace runs as it does in the launcher.
class Fixes : public ::testing::Test {
 protected:
  Fixes() {
    // The store folder is a setting of the whole process, so it must be in place before the first
    // registry call.
    platform::set_registry_store_folder(store_.path());
    core_ = store_.write("core/taverin.exe", "core");
    config_.paths.taverinExe = core_.string();
    env_ = live_fix_env();
  }
  // Runs before `store_` is destroyed, so the registry functions are not left pointing at a
  // deleted folder.
  ~Fixes() override { platform::set_registry_store_folder({}); }

  Result<std::string> fix(std::string_view id) { return apply_pc_fix(config_, id, core_.parent_path(), env_); }
  Json check(std::string_view id) {
    CheckEnv env;
    SystemProbe probe;
    probe.gpu = "RTX";
    probe.vendor_id = kVendorNvidia;
    probe.ram_gib = 32;
    // Two adapters are needed for the `gpupref` row to appear at all.
    probe.adapter_count = 2;
    env.probe = [=] { return probe; };
    env.running_programs = [] { return std::vector<std::string>{}; };
    env.reg_query = reg_query_value;
    env.nv_profile_check = [](const fs::path&, const fs::path&) { return std::optional<std::uint32_t>(); };
    // Does nothing, so that running a check cannot itself set the preference a test is about to
    // look for.
    env.ensure_gpu_preference = [](const fs::path&) {};
    env.free_space = [](const fs::path&) { return std::optional<std::uint64_t>(); };
    // Static because the function returns a reference, which needs an object that outlives the
    // call; the lambda can also use it without a capture.
    static const GameFiles none;
    env.manifest = []() -> const GameFiles& { return none; };
    env.skip_file_check_env = [] { return std::optional<std::string>(); };
    for (const auto& r : run_pc_checks(config_, core_.parent_path(), "series-s", "", env)) {
      if (r["id"] == id) return r;
    }
    return nullptr;
  }

  test::TempDir store_;
  fs::path core_;
  Config config_;
  FixEnv env_;
  test::FakePkexec pkexec_;
};

TEST_F(Fixes, IdsWithoutABackEndFixAnswerNothingToApply) {
  // Ids are matched by exact case, so `Hags` is refused where `hags` is a fix. An empty id leaves
  // the message ending in a space.
  for (const char* id : {"Hags", "preset", "gpu", "driver", ""}) {
    auto r = fix(id);
    ASSERT_FALSE(r) << id;
    EXPECT_EQ(r.error().text(), std::string("Nothing to apply for ") + id);
  }
  EXPECT_FALSE(pkexec_.asked());
}

TEST_F(Fixes, AnApprovedPagefileFixIsReadByTheNextCheck) {
  platform::registry_set(std::string(kPagefileKey), "PagingFiles", "REG_MULTI_SZ", R"(\0)");
  EXPECT_EQ(check("pagefile")["status"], "bad");

  // A drive other than the fallback `C:` shows that the written path really comes from
  // `SystemDrive`.
  test::ScopedEnv drive("SystemDrive", "D:");
  pkexec_.answer("approve");
  auto done = fix("pagefile");
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_EQ(*done, "Pagefile set to System Managed. Restart Windows to apply it.");
  EXPECT_TRUE(pkexec_.asked());
  EXPECT_EQ(reg_query_value(std::string(kPagefileKey), "PagingFiles"), R"(D:\pagefile.sys 0 0)");
  EXPECT_EQ(check("pagefile")["status"], "ok");
}

TEST_F(Fixes, ADeclinedOrImpossibleApprovalLeavesTheStandInAsItWas) {
  platform::registry_set(std::string(kGraphicsDriversKey), "HwSchMode", "REG_DWORD", "1");
  for (const char* answer : {"", "dismiss", "refuse"}) {
    if (*answer) pkexec_.answer(answer);  // first without any pkexec at all
    auto r = fix("hags");
    ASSERT_FALSE(r) << answer;
    EXPECT_EQ(r.error().text(), "The change was not made (administrator approval canceled or failed).");
    // Checked after every refusal, so each round also starts from the unchanged value.
    EXPECT_EQ(check("hags")["detail"], "Turned off: DLSS Frame Generation may not start.");
  }
  pkexec_.answer("approve");
  // `value_or` turns a failed fix into an empty text, which fails the comparison without reading a
  // value that is not there.
  EXPECT_EQ(fix("hags").value_or(""), "Hardware-accelerated GPU scheduling turned on. Restart Windows to apply it.");
  EXPECT_EQ(check("hags")["detail"], "On.");
}

TEST_F(Fixes, APowerShellThatCannotStartIsNamedApartFromADeclinedApproval) {
  // Takes the place of the pkexec route, so no answer has to be set.
  env_.run_elevated_script = [](const std::string&) { return ElevatedStep::not_started; };
  auto r = fix("pagefile");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "PowerShell could not be started: the change was not made.");
}

TEST_F(Fixes, TheGpuPreferenceIsThePlayersOwnAndNeedsNoApproval) {
  EXPECT_EQ(check("gpupref")["status"], "warn");
  EXPECT_EQ(fix("gpupref").value_or(""), "taverin.exe now runs on the High performance GPU.");
  EXPECT_FALSE(pkexec_.asked());
  EXPECT_EQ(check("gpupref")["status"], "ok");
  // A default result means the write was tried and refused; with both fields false the program
  // never started, which gets a different message.
  env_.add_gpu_preference = [](const fs::path&) { return platform::RegistryWriteResult{}; };
  EXPECT_EQ(fix("gpupref").error().text(), "Windows refused the GPU preference.");
  env_.add_gpu_preference = [](const fs::path&) { return platform::RegistryWriteResult{false, false}; };
  EXPECT_EQ(fix("gpupref").error().text(), "reg.exe could not be started: the GPU preference was not set.");
}

TEST_F(Fixes, TheHeapFixDeletesTheMarkerAndAsksForTheProbedSize) {
  test::TempDir data;
  // Both variables point at the temporary folder, so the marker's place is covered whichever one
  // is used. They have to be set before the marker's path is worked out below.
  test::ScopedEnv xdg("XDG_DATA_HOME", data.path().string());
  test::ScopedEnv local("LOCALAPPDATA", data.path().string());
  auto marker = core_appdata_file(kHeapDeclinedMarker);
  ASSERT_TRUE(marker);
  fs::create_directories(marker->parent_path());
  std::ofstream(*marker) << "declined";

  std::vector<std::uint32_t> asked;
  HeapRaise outcome{true, 0};
  // Captures by reference, so assigning to `outcome` later changes what the next fix is told.
  env_.raise_heap = [&](const fs::path& exe, const fs::path& folder, std::uint32_t mib) {
    EXPECT_EQ(exe, core_);
    EXPECT_EQ(folder, core_.parent_path());
    asked.push_back(mib);
    return outcome;
  };
  // Two sizes show that the amount requested and the amount named in the message both come from
  // `heap_mib`.
  for (std::uint32_t size : {2048u, 1024u}) {
    env_.heap_mib = [=] { return size; };
    EXPECT_EQ(fix("nvprofile").value_or(""), fmt::format("NVIDIA's shader heap is {} MiB for this game.", size));
  }
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{2048, 1024}));
  EXPECT_FALSE(fs::exists(*marker));
  // Success needs both the flag and a zero code: `{false, 1223}` and `{true, 5}` end in the same
  // message.
  for (HeapRaise failed : {HeapRaise{false, 1223}, HeapRaise{true, 5}}) {
    outcome = failed;
    EXPECT_EQ(fix("nvprofile").error().text(),
              "NVIDIA's shader heap was not raised (administrator approval declined or failed).");
  }
  // The third field set to false separates a PowerShell that did not start from a declined
  // approval; the two-field results above leave it at its default.
  outcome = HeapRaise{false, 0, false};
  EXPECT_EQ(fix("nvprofile").error().text(), "PowerShell could not be started: NVIDIA's shader heap was not raised.");
}

}  // namespace
}  // namespace velmo::pcsetup
