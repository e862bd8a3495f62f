/*
 * Checks how diagnose_exit turns the end of a run into the message for the player, and what it
 * writes into the ProcessStatus it is given: failed, reason and mods. Two tables feed it made-up
 * outcomes, one over exit codes and operation kinds, one over the pieces of the C++ exception
 * message. The CrashLog fixture adds log files on disk with a controlled age. The last tests end
 * real child processes, to show that their status arrives as the codes the tables assume.
 */
#include "process/exit_diagnosis.hpp"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "process/fake_core_fixture.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// One row of the table. After the name come the inputs, kind to compatibility, then the expected
// message and status fields. Rows are filled by position, so a field added or moved here shifts
// the values in each of them.
struct Case {
  const char* name;
  Kind kind;
  bool stop;
  std::uint32_t code;
  std::vector<std::string> fatal;
  std::optional<PrecompileEnd> precompile;
  bool compatibility;
  std::string message;
  bool failed;
  std::optional<CrashReason> reason;
  std::vector<std::string> mods;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case. A
// failure then shows the row's name instead of a dump of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ExitDiagnosisTable : public ::testing::TestWithParam<Case> {};

TEST_P(ExitDiagnosisTable, GivesTheMessageAndFailureFields) {
  const Case& c = GetParam();
  RunOutcome outcome;
  outcome.exit_code = c.code;
  outcome.fatal_lines = c.fatal;
  outcome.compatibility = c.compatibility;
  // Two mods are loaded in every row, so an empty expected list means the diagnosis left them out
  // on purpose.
  outcome.mods = {"Better HUD", "No Fog"};
  ProcessStatus status;
  status.kind = c.kind;
  // No core folder or data folder is given: rows that depend on a module name or an offset get it
  // from their fatal lines.
  ExitContext context{.kind = c.kind, .stop_requested = c.stop, .precompile_end = c.precompile};
  EXPECT_EQ(diagnose_exit(context, outcome, status), c.message);
  EXPECT_EQ(status.failed, c.failed);
  EXPECT_EQ(status.reason, c.reason);
  EXPECT_EQ(status.mods, c.mods);
}

// Must equal the names the test body puts into the outcome; rows use it where the mods are
// expected to be passed on.
const std::vector<std::string> kLoaded = {"Better HUD", "No Fog"};

// The rows also fix which rule wins. A requested stop beats a crash code, and compatibility mode
// beats the precompile's end. Failed play passes on the mods, except on an unsupported GPU; failed
// shader runs do not. For a profile run, 3 is a success while 1 and 2 are failures. A code without
// a rule is printed signed and in hex: 0x887A0007 is 2289696775, less 2^32 gives -2005270521. The
// last argument makes the row's name part of the test's name, so names must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, ExitDiagnosisTable,
    ::testing::Values(
        Case{"StopDuringFailingPlay", Kind::play, true, 0xC0000005u, {}, {}, false, "Game stopped",
             false, {}, {}},
        Case{"StopDuringShaders", Kind::shaders, true, 7, {}, {}, false, "Operation canceled",
             false, {}, {}},
        Case{"PlayFinished", Kind::play, false, 0, {}, {}, false, "Play finished", false, {}, {}},
        Case{"ShadersAfterFailedTwice", Kind::shaders, false, 0, {}, PrecompileEnd::failed_twice,
             false,
             "Prepare Shaders ended: the pipeline list's precompile failed twice on this PC; it is "
             "not tried again until the driver or the pipeline list changes, or the shader cache "
             "is cleared",
             false, {}, {}},
        Case{"CompatibilityWinsOverPrecompileEnd", Kind::shaders, false, 0, {},
             PrecompileEnd::failed, true, "Shader translation finished in compatibility mode",
             false, {}, {}},
        Case{"ProfileNothingToChange", Kind::profile, false, 3, {}, {}, false,
             "NVIDIA shader profile needs no changes", false, {}, {}},
        Case{"ProfileNeedsAdministrator", Kind::profile, false, 2, {}, {}, false,
             "NVIDIA shader profile requires administrator rights", true, {}, {}},
        Case{"ProfileCheckLeftAtOne", Kind::profile, false, 1, {}, {}, false,
             "NVIDIA Shader Profile ended with exit code 1 (0x00000001)", true, {}, {}},
        Case{"UnsupportedGpuDropsMods", Kind::play, false, 78, {}, {}, false,
             "Unsupported GPU (exit 78): Your GPU does not support DirectX 12 Hardware Ray "
             "Tracing (DXR), which Zerath VI requires (RTX 20-series / RX 6000-series or newer).",
             true, CrashReason::unsupported_gpu, {}},
        Case{"DeviceHungCode", Kind::play, false, 0x887A0006u, {}, {}, false,
             "GPU Driver Reset / Device Removed (0x887A0005): On NVIDIA, raise the NVIDIA shader "
             "heap in Prepare the PC (PLAY asks for it once). On 8 GB GPUs, use Series S and close "
             "browsers/overlays. On AMD Radeon, support is still experimental: update your "
             "driver, and send us your logs if it keeps happening.",
             true, CrashReason::device_lost, kLoaded},
        Case{"UnknownDeviceCodeIsGeneric", Kind::play, false, 0x887A0007u, {}, {}, false,
             "Play ended with exit code -2005270521 (0x887a0007)", true, CrashReason::other,
             kLoaded},
        Case{"AccessViolationInNvidiaDriverIgnoresCase", Kind::play, false, 0xC0000005u,
             {"taverin: unhandled exception in NVWGF2UMX.DLL"}, {}, false,
             "Crash (0xC0000005 in NVIDIA / Frame Gen driver): Try turning off Built-in "
             "MFG-Unlocker or Frame Generation, and update your NVIDIA driver.",
             true, CrashReason::access_violation, kLoaded},
        Case{"AccessViolationWhilePreparingShaders", Kind::shaders, false, 0xC0000005u,
             {"NVWGF2UMX.DLL"}, {}, false,
             "Shader preparation crashed (0xC0000005). Click Prepare Shaders again: finished "
             "shaders are kept, so it continues where it stopped. If it keeps crashing, update "
             "your GPU driver, set your Windows pagefile to System Managed, and close other heavy "
             "apps.",
             true, CrashReason::access_violation, {}},
        Case{"AccessViolationPlain", Kind::play, false, 0xC0000005u, {}, {}, false,
             "Crash (0xC0000005 access violation): Try disabling Built-in MFG-Unlocker in "
             "Settings -> Upscaling, ensure Windows pagefile is System Managed, and check "
             "crashes.log in Open Logs Folder.",
             true, CrashReason::access_violation, kLoaded},
        Case{"BreakpointWithMissingGraphicsData", Kind::play, false, 0x80000003u,
             {"at taverin-image+0x3E42541"}, {}, false,
             R"(Game Assertion (0x80000003): Missing data\ttdb\graphics\ttdb_graphics.ttpf in your game folder. Re-verify your game dump.)",
             true, CrashReason::other, kLoaded},
        Case{"FailFast", Kind::shaders, false, 0xC0000409u, {}, {}, false,
             "Fail-fast stop (0xC0000409): the game ended itself on a fatal error. Common causes: "
             "out of VRAM or of virtual memory (pagefile), or the integrated GPU selected. Set "
             "taverin.exe to High Performance GPU in Windows Graphics Settings, use Series S, and "
             "ensure Windows Virtual Memory (pagefile) is System Managed.",
             true, CrashReason::fail_fast, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExitDiagnosis, AnErrorIsItsChainAndProfileKeepsNoReason) {
  // Makes a new failed result for each call. The context goes in front of the cause, which gives
  // the "Starting taverin.exe: ..." text expected below.
  auto error = [] {
    return Result<RunOutcome>(fail(Error("No such file or directory (os error 2)")
                                       .context("Starting taverin.exe")));
  };
  ProcessStatus play;
  EXPECT_EQ(diagnose_exit({.kind = Kind::play}, error(), play),
            "Starting taverin.exe: No such file or directory (os error 2)");
  EXPECT_TRUE(play.failed);
  EXPECT_EQ(play.reason, CrashReason::other);

  ProcessStatus profile;
  // Only the status matters here: a profile run that could not start counts as failed but gets no
  // crash reason, where play gets CrashReason::other.
  diagnose_exit({.kind = Kind::profile}, error(), profile);
  EXPECT_TRUE(profile.failed);
  EXPECT_EQ(profile.reason, std::nullopt);

  ProcessStatus stopped;
  // The stop is looked at before the error, so a run that the player ended is not a failure even
  // if it never started.
  EXPECT_EQ(diagnose_exit({.kind = Kind::play, .stop_requested = true}, error(), stopped),
            "Game stopped");
  EXPECT_FALSE(stopped.failed);
}

// Of the 200 characters, 160 are kept: the 12 of "panicked at " and 148 of the 188 x's, followed
// by an ellipsis. Exit code 101 is the 0x65 in the message.
TEST(ExitDiagnosis, PanicIsAnInternalErrorCutTo160Characters) {
  RunOutcome outcome;
  outcome.exit_code = 101;
  outcome.mods = {"Better HUD"};
  outcome.panic = "panicked at " + std::string(188, 'x');  // 200 characters
  ProcessStatus status;
  std::string message = diagnose_exit({.kind = Kind::play}, outcome, status);
  EXPECT_EQ(message,
            "Play stopped on an internal Velmo error (0x00000065): panicked at " +
                std::string(148, 'x') +
                "\u2026. Update Velmo to the latest version; if it still happens, report it on "
                "Velmo's GitHub with your logs (Console \u2192 Open Logs Folder).");
  EXPECT_EQ(status.reason, CrashReason::internal_error);
  EXPECT_EQ(status.mods, outcome.mods);

  // Well under the limit, so the text is followed directly by the sentence's full stop.
  outcome.panic = "panicked at \u00e9t\u00e9";  // short lines keep no ellipsis
  EXPECT_TRUE(diagnose_exit({.kind = Kind::play}, outcome, status)
                  .starts_with("Play stopped on an internal Velmo error (0x00000065): panicked at "
                               "\u00e9t\u00e9. Update"));
}

// Writes crash logs of a chosen age and asks for the message that play would give.
class CrashLog : public ::testing::Test {
 protected:
  // Returns only the text; the status is dropped. Both places a log can lie in are passed, along
  // with the fixture's clock, so that each test chooses which of them holds a file.
  std::string message(std::uint32_t code, std::string_view data_dir, const fs::path& core,
                      std::vector<std::string> fatal = {}) {
    RunOutcome outcome;
    outcome.exit_code = code;
    outcome.fatal_lines = std::move(fatal);
    ProcessStatus status;
    return diagnose_exit(
        {.kind = Kind::play, .core_folder = core, .data_dir = std::string(data_dir), .now = now_},
        outcome, status);
  }
  // Replaces any earlier log in the same folder, so a test can call it again with another age. A
  // negative age puts the stamp in the future.
  fs::path write_log(const fs::path& folder, std::string_view text, seconds age) {
    auto file = folder / "7952987A" / "crashes.log";
    fs::create_directories(file.parent_path());
    // The stream is a temporary, closed at the end of this statement. The stamp must be set after
    // that, as writing would renew it.
    std::ofstream(file, std::ios::binary) << text;
    // The file clock may have another epoch and tick than the system clock, so the time is cast to
    // the file clock's duration and converted before it is used as a write time.
    auto stamp = std::chrono::file_clock::from_sys(
        std::chrono::time_point_cast<std::chrono::file_clock::duration>(now_ - age));
    fs::last_write_time(file, stamp);
    return file;
  }

  test::TempDir dir_;
  // Read once per test and used both for stamping the file and as the diagnosis's present. Ages
  // are therefore exact to the second however slowly the test runs, which the 119 and 121 second
  // cases need.
  std::chrono::system_clock::time_point now_ = std::chrono::system_clock::now();
};

// Beginnings of the two messages for 0x80000003: this one when a known offset is found, the next
// when nothing more is known.
constexpr std::string_view kWatchdog = "30-Second Hang Watchdog (0x80000003)";
constexpr std::string_view kGenericAssertion = "Game Assertion / Breakpoint (0x80000003)";

TEST_F(CrashLog, OnlyARecentLogCounts) {
  auto data = dir_ / "data";
  // 119 seconds is still recent and 121, below, is not, so the limit lies between the two. The
  // text is the same both times; only the age decides.
  write_log(data, "fault at taverin-image+0x2215C35\n", seconds(119));
  EXPECT_TRUE(message(0x80000003u, data.string(), dir_ / "core").starts_with(kWatchdog));

  write_log(data, "fault at taverin-image+0x2215C35\n", seconds(121));
  EXPECT_TRUE(message(0x80000003u, data.string(), dir_ / "core").starts_with(kGenericAssertion));
  // The core's own report still carries the offset.
  EXPECT_TRUE(message(0x80000003u, data.string(), dir_ / "core", {"at +0x23cf683"})
                  .starts_with(kWatchdog));

  // Ten minutes ahead of now: a future stamp counts as recent.
  write_log(data, "fault at taverin-image+0x2215C35\n", seconds(-600));  // stamped in the future
  EXPECT_TRUE(message(0x80000003u, data.string(), dir_ / "core").starts_with(kWatchdog));

  // The file is new and holds the offset, but one invalid byte makes the whole log count for
  // nothing.
  write_log(data, "fault at +0x2215c35 \xff\n", seconds(1));  // not UTF-8
  EXPECT_TRUE(message(0x80000003u, data.string(), dir_ / "core").starts_with(kGenericAssertion));
}

TEST_F(CrashLog, OnlyTheLast24LinesAreSearched) {
  auto data = dir_ / "data";
  std::string text = "+0x2215c35\n";
  for (int i = 0; i < 29; ++i) text += "line\n";
  write_log(data, text, seconds(1));
  EXPECT_TRUE(message(0x80000003u, data.string(), dir_ / "core").starts_with(kGenericAssertion));

  text = "+0x3e42541\n";
  for (int i = 0; i < 23; ++i) text += "line\n";
  write_log(data, text, seconds(1));
  EXPECT_TRUE(message(0x80000003u, data.string(), dir_ / "core")
                  .starts_with("Game Assertion (0x80000003): Missing data"));
}

TEST_F(CrashLog, TheCoreFolderIsTheSecondPlaceAndAMissingLogLeavesTheFatalLines) {
  auto core = dir_ / "core";
  // With an empty data folder the log is looked for under the core's folder, in the same
  // subfolder, and the driver's name in it picks the message.
  write_log(core, "amdxc64.dll\n", seconds(5));
  EXPECT_TRUE(message(0xC0000005u, "", core).starts_with("Crash (0xC0000005 in AMD shader"));

  // This folder exists but holds no log, so only the core's fatal lines are left to tell where the
  // crash was.
  auto empty_core = dir_ / "other-core";
  fs::create_directories(empty_core);
  EXPECT_TRUE(message(0xC0000005u, "", empty_core, {"taverin-image-7"})
                  .starts_with("Crash (0xC0000005 inside game code)"));
}

// One row for exit code 0xE06D7363: the fatal lines given and the whole message expected.
struct CppCase {
  const char* name;
  std::vector<std::string> fatal;
  std::string expected;
};
void PrintTo(const CppCase& c, std::ostream* os) { *os << c.name; }

class CppExceptionMessage : public ::testing::TestWithParam<CppCase> {};

// Everything but the fatal lines is fixed, so the detail and the advice in the message can come
// only from them.
TEST_P(CppExceptionMessage, ComposesDetailAndAdvice) {
  RunOutcome outcome;
  outcome.exit_code = 0xE06D7363u;
  outcome.fatal_lines = GetParam().fatal;
  ProcessStatus status;
  EXPECT_EQ(diagnose_exit({.kind = Kind::play}, outcome, status), GetParam().expected);
  EXPECT_EQ(status.reason, CrashReason::cpp_exception);
}

// The message is this head, then an optional detail, then a full stop and one piece of advice.
const std::string kHead =
    "Play stopped on an error the game or a graphics component did not handle (0xE06D7363)";
// The advice used when the fatal lines point neither to memory, nor to a driver reset, nor to
// frame generation.
const std::string kUpdateAdvice =
    "Update your GPU driver, try with Frame Generation and Built-in MFG-Unlocker off, and click "
    "Play again. If it keeps happening, report it on Velmo's GitHub with your logs (Console -> "
    "Open Logs Folder).";

// The type is the text after "(C++ " with closing brackets and each trailing "thrown" removed, so
// "std::runtime_error thrown thrown))" gives std::runtime_error and ")))" gives an empty pair of
// brackets. Words from a "title said:" line replace the type; a blank one is skipped, and 150
// characters are cut to 140 without an ellipsis. Advice is matched more loosely than the type:
// "0XE06D7363" with a capital X yields no type, yet bad_alloc on that line still selects the
// memory advice. 887A0007 selects the driver advice here, though as an exit code it has no rule.
INSTANTIATE_TEST_SUITE_P(
    Pieces, CppExceptionMessage,
    ::testing::Values(
        CppCase{"TypeFromTheCodeLine",
                {"unhandled exception 0xE06D7363 (C++ std::runtime_error thrown thrown))"},
                kHead + " (std::runtime_error). " + kUpdateAdvice},
        CppCase{"GameWordsWin",
                {"unhandled exception 0xe06d7363 (C++ Foo thrown)", "  title said:   ",
                 "title said: Missing asset \"x\""},
                kHead + ": the game said \"Missing asset \"x\"\". " + kUpdateAdvice},
        CppCase{"GameWordsCutTo140",
                {"title said: " + std::string(150, 'w')},
                kHead + ": the game said \"" + std::string(140, 'w') + "\". " + kUpdateAdvice},
        CppCase{"EmptyType", {"0xe06d7363 (C++ )))"}, kHead + " (). " + kUpdateAdvice},
        CppCase{"OtherSpellingGivesNoTypeButAdviceStillLowered",
                {"0XE06D7363 (C++ std::bad_alloc)"},
                kHead +
                    ". Windows ran out of memory: set your pagefile to System Managed and close "
                    "other heavy apps."},
        CppCase{"DriverResetAdvice",
                {"DXGI_ERROR 887A0007"},
                kHead +
                    ". The GPU driver reset: on NVIDIA, raise the NVIDIA shader heap in Prepare the "
                    "PC; use Series S on 8 GB cards, and close browsers and overlays. On AMD "
                    "Radeon, support is still experimental: update your driver, and send us your "
                    "logs if it keeps happening."},
        CppCase{"FrameGenerationAdvice",
                {"in NVNGX_DLSSG.DLL"},
                kHead +
                    ". It came from DLSS / Frame Generation: turn off Built-in MFG-Unlocker or "
                    "Frame Generation and update your NVIDIA driver."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TakeChars, CountsCodePointsNotBytes) {
  EXPECT_EQ(take_chars("\u00e9t\u00e9\u2026x", 3), "\u00e9t\u00e9");
  EXPECT_EQ(take_chars("ab", 5), "ab");
}

// A Linux child ends by a code or by a signal; the diagnosis reasons about the Windows codes.
TEST(ExitDiagnosisOfRealChildren, SignalsReadAsTheWindowsCrashCodes) {
#ifdef _WIN32
  GTEST_SKIP() << "signals are Linux's; the fake core is a Linux build";
#endif
  // The name of the crash step in the fake core's script, the code it must arrive as, and how the
  // message begins.
  struct Crash {
    const char* how;
    std::uint32_t code;
    std::string_view message;
  };
  for (const Crash& c : {Crash{"segv", 0xC0000005u, "Crash (0xC0000005 access violation)"},
                         Crash{"bus", 0xC0000005u, "Crash (0xC0000005 access violation)"},
                         Crash{"abort", 0xC0000409u, "Fail-fast stop (0xC0000409)"},
                         Crash{"trap", 0x80000003u, kGenericAssertion},
                         // Any other signal: 128 + its number, a code without a rule of its own.
                         Crash{"term", 143u, "Play ended with exit code 143 (0x0000008f)"}}) {
    // A new core for each signal, so no script, record or log is left over from the one before.
    test::FakeCore core;
    core.script({{"calls", {{{"steps", {{{"crash", c.how}}}}}}}});
    platform::ChildSpec spec;
    spec.program = core.exe();
    spec.args = {"run"};
    spec.working_dir = core.folder();
    auto run = test::run_child(spec);
    // The signal is already a Windows code in the child's exit status; diagnose_exit itself never
    // sees a signal.
    EXPECT_EQ(run.status.code, c.code) << c.how;
    RunOutcome outcome;
    outcome.exit_code = run.status.code;
    ProcessStatus status;
    EXPECT_TRUE(diagnose_exit({.kind = Kind::play, .core_folder = core.folder()}, outcome, status)
                    .starts_with(c.message))
        << c.how;
  }
}

// Ending the core from here reads as plain code 1, where the "term" signal above reads as 143.
TEST(ExitDiagnosisOfRealChildren, ACoreTheLauncherEndedReadsAsExitCodeOne) {
#ifdef _WIN32
  GTEST_SKIP() << "the fake core is a Linux build";
#endif
  test::FakeCore core;
  core.script({{"calls", {{{"steps", {{{"hang", true}}}}}}}});
  platform::ChildSpec spec;
  spec.program = core.exe();
  spec.args = {"run"};
  spec.working_dir = core.folder();
  // Nothing in this test reads the child's output.
  spec.capture_output = false;
  platform::Child child;
  int code = 0;
  std::string text;
  ASSERT_TRUE(platform::Child::spawn(spec, child, code, text)) << text;
  ASSERT_EQ(child.terminate(), 0);
  RunOutcome outcome;
  // The context below carries no stop request, so the message names the code; with the request it
  // would be "Game stopped".
  outcome.exit_code = child.wait().value().code;
  ProcessStatus status;
  EXPECT_EQ(diagnose_exit({.kind = Kind::play}, outcome, status),
            "Play ended with exit code 1 (0x00000001)");
}

}  // namespace
}  // namespace velmo
