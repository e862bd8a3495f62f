/*
 * Checks how the core's pipeline lines are read, at two levels. The parsers turn one line into a
 * typed form or into nothing, and pipeline_line_step applies a line to the state, statistics and
 * status that Session holds together. Order matters there: after an opening line such as "First
 * start with this pipeline list", the counts wait in the tracker until an outcome line applies or
 * drops them, while without an opener they count at once. The last test takes its lines from a
 * real child's pipe through LineSplitter.
 */
#include "process/pipeline_lines.hpp"

#include <gtest/gtest.h>

#include "process/fake_core_fixture.hpp"
#include "process/output_lines.hpp"
#include "process/recording_sink.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using namespace pipeline;

// The known count and the count to make are both 1200 here, so a test that must tell them apart
// needs another line.
const std::string kCounts =
    "1200 pipelines known, 0 made before (on this driver), 3 bad; 1200 to make, about 2 min";

// Each form is tried with the variations it accepts, then with lines that differ from a form by
// one detail or more.
TEST(PipelineLineForms, EachFormAndItsNearMisses) {
  auto parse = [](std::string_view l) { return parse_pipeline_line(l); };

  // Blanks around the line do not keep it from being read.
  auto counts = parse("  " + kCounts + "\t");
  ASSERT_TRUE(counts && std::holds_alternative<Counts>(*counts));
  auto c = std::get<Counts>(*counts);
  EXPECT_EQ(std::tie(c.known, c.made_before, c.bad, c.to_make),
            std::make_tuple(1200u, 0u, 3u, 1200u));
  // The words in brackets after "made before" can be absent, and what follows "to make," is free
  // text.
  auto plain = parse("5 pipelines known, 4 made before, 0 bad; 1 to make, rest");
  ASSERT_TRUE(plain && std::holds_alternative<Counts>(*plain));
  EXPECT_EQ(std::get<Counts>(*plain).made_before, 4u);

  auto made = parse("1200 made in 95.5 s");
  ASSERT_TRUE(made && std::holds_alternative<MadeIn>(*made));
  EXPECT_EQ(std::get<MadeIn>(*made).made, 1200u);
  EXPECT_EQ(std::get<MadeIn>(*made).seconds, 95.5);

  // The doubled comma and the missing space before the unit are both accepted. The line below has
  // no comma at all and further text after its unit.
  auto kept = parse("1180 of 1200 kept as pipeline blobs,, in 3.25s");
  ASSERT_TRUE(kept && std::holds_alternative<KeptAsBlobs>(*kept));
  auto k = std::get<KeptAsBlobs>(*kept);
  EXPECT_EQ(std::tie(k.kept, k.of, k.seconds), std::make_tuple(1180u, 1200u, 3.25));
  EXPECT_EQ(std::get<KeptAsBlobs>(*parse("7 of 9 kept as pipeline blobs in 4 s (x)")).seconds, 4.0);

  auto ready = parse("pipelines: 1200 ready, in 12.5s");
  ASSERT_TRUE(ready && std::holds_alternative<ReadyCount>(*ready));
  EXPECT_EQ(std::get<ReadyCount>(*ready).count, 1200u);
  EXPECT_EQ(std::get<ReadyCount>(*ready).seconds, 12.5);
  EXPECT_EQ(std::get<ReadyCount>(*parse("pipelines: 1200 ready, in 12.5 s")).seconds, 12.5);
  // A ready line without a time is still a ready line. Its seconds stay empty rather than 0, so no
  // time and a time of zero remain distinct.
  EXPECT_EQ(std::get<ReadyCount>(*parse("pipelines: 1200 ready")).seconds, std::nullopt);

  EXPECT_TRUE(std::holds_alternative<FirstStart>(*parse("First start with this pipeline list: 3")));

  auto nothing = parse("pipelines: the list was made before, nothing to make (850 ms)");
  ASSERT_TRUE(nothing && std::holds_alternative<NothingToMake>(*nothing));
  // This form gives milliseconds and the field holds seconds: 850 ms becomes 0.85. The comparison
  // leaves room for rounding in that conversion.
  EXPECT_DOUBLE_EQ(std::get<NothingToMake>(*nothing).seconds, 0.85);

  // A miss must give nothing at all, not a form with some fields unset. Among these are a negative
  // count, a time without its unit, and 18446744073709551616, which is 2^64 and so one more than
  // 64 bits hold; it is refused, not wrapped to 0.
  for (std::string_view miss : {
           // This beginning is the nothing-to-make form or no form at all.
           "pipelines: the list was made before, nothing to make (850)",
           "pipelines: the list was made before, nothing to make ( ms)",
           "-5 made in 3 s",
           "5 made in 3",
           "5 made in 3.1.2 s",
           "x of 9 kept as pipeline blobs in 4 s",
           "7 of 9 kept as pipeline blobs at 4 s",
           "18446744073709551616 made in 3 s",
           "pipelines: many",
           "pipelines:",
           "1200 pipelines known, 0 made before (x), 3 bad; 1200 to make",
           "Game running",
           "",
       }) {
    EXPECT_FALSE(parse(miss)) << miss;
  }
}

// These readers are stricter than parse_pipeline_line and return a bare number or kind.
TEST(PipelineLineForms, ToMakeMadeInAndPrecompileEnds) {
  EXPECT_EQ(parse_to_make(kCounts), 1200u);
  // Here 1200 are known and 0 are to make, which shows that the number before "to make" is the one
  // returned. A count of 0 is a real answer, unlike the empty result of the lines below.
  EXPECT_EQ(parse_to_make("1200 pipelines known, 1200 made before; 0 to make, done"), 0u);
  EXPECT_EQ(parse_to_make("x1 pipelines known, a; 3 to make, b"), std::nullopt);
  EXPECT_EQ(parse_to_make("1 pipelines known, a;  3 to make, b"), std::nullopt);  // no trimming
  EXPECT_EQ(parse_to_make("1 pipelines known, a; 3 to make. b"), std::nullopt);

  // The number before "made" is returned as it stands: the 5 ended processes are not added to the
  // 15. Whoever decides the outcome has to add them.
  EXPECT_EQ(parse_made_in("pipelines: 15 made in 12 s (5 ended their process)"), 15u);
  EXPECT_EQ(parse_made_in("15 made in 12.5 s"), std::nullopt);  // whole seconds only here
  EXPECT_EQ(parse_made_in("15 made in 12"), std::nullopt);

  // "failed twice on this PC" also begins with "failed", so the longer wording has to win over the
  // plain failure. Two wordings share not_set_up, and "failed" with nothing after it is no end at
  // all.
  const std::string p = "The pipeline list's precompile ";
  EXPECT_EQ(classify_precompile_end(p + "failed twice on this PC"), PrecompileEnd::failed_twice);
  EXPECT_EQ(classify_precompile_end(p + "failed (exit 3)"), PrecompileEnd::failed);
  EXPECT_EQ(classify_precompile_end(p + "was stopped"), PrecompileEnd::stopped);
  EXPECT_EQ(classify_precompile_end(p + "could not be set up (x)"), PrecompileEnd::not_set_up);
  EXPECT_EQ(classify_precompile_end(p + "could not be started (x)"), PrecompileEnd::not_set_up);
  EXPECT_EQ(classify_precompile_end(p + "runs again"), std::nullopt);
  EXPECT_EQ(classify_precompile_end(p + "failed"), std::nullopt);
}

// A running shaders operation fed line by line, with a fixed clock.
struct Session {
  // The same kind goes into the status and the statistics, as the step reads both. The body runs
  // after the members are initialized, so dir already has its path.
  explicit Session(Kind kind = Kind::shaders) {
    status.kind = kind;
    stats = init_session_stats(kind, dir.path());
    // This is what preparedFor is filled from once a list counts as made. The hash, names and
    // cache folder reach the saved file; the adapter ids do not appear there.
    stats.fingerprint = SetupFingerprint{AdapterIds{0x10de, 0x2786, 1}, std::string(64, 'f'),
                                         "RTX 4070", "572.16", dir / "cache"};
  }
  // Applies one line and saves only when the step asks for it, so a test can check both the
  // decision and the file it leads to.
  LineStep line(std::string_view text) {
    LineStep step = pipeline_line_step(text, state, stats, status, clock);
    if (step.save) save_stats(stats, app);
    return step;
  }

  test::TempDir dir;
  // Has to stay above app, which is initialized from it.
  std::pair<App, std::shared_ptr<test::RecordingSink>> recording = test::recording_app();
  App app = recording.first;
  ProcessStatus status;
  PipelineState state;
  SessionStats stats;
  std::chrono::steady_clock::time_point mono{std::chrono::seconds(500)};
  // The wall clock stands still, while the steady one reads mono at each call, so a test moves
  // time by adding to mono. The captured pointer ties the clock to this very object: a copy would
  // go on reading the first one's mono.
  Clock clock{[] { return std::uint64_t{1767225600}; }, [this] { return mono; }};
};

// No opening line comes first here, so the counts are taken up and saved at once.
TEST(PipelineLineStep, FullPrecompileRecordsTheListAndTheSetup) {
  Session s;
  auto step = s.line(kCounts);
  EXPECT_EQ(step.message, "@pipelines 0");
  EXPECT_EQ(s.status.done, 0u);
  EXPECT_EQ(s.status.total, 1200u);
  EXPECT_TRUE(s.state.precompile_running);
  EXPECT_TRUE(step.save);

  // The clock moves 96 s while the line below says 95.5 s. The saved duration is the line's, and
  // only outcome_at follows the clock.
  s.mono += std::chrono::seconds(96);
  step = s.line("1200 made in 95.5 s");
  EXPECT_EQ(step.message, std::nullopt);  // left to the progress rules
  step = s.line("The pipeline list is made: 1200 of 1200 ready");
  // An empty message is still a message, unlike the missing one above: it clears the text shown,
  // and done and total go with it.
  EXPECT_EQ(step.message, "");
  EXPECT_EQ(s.status.done, std::nullopt);
  EXPECT_EQ(s.status.total, std::nullopt);
  EXPECT_TRUE(s.state.outcome_reached);
  EXPECT_FALSE(s.state.precompile_running);
  EXPECT_EQ(s.state.outcome_at, s.mono);

  // What the file holds after the precompile, written whole.
  EXPECT_EQ(test::read_text(s.dir / "launcher-stats.json"),
            "{\n"
            "  \"known\": 1200,\n"
            "  \"madeBefore\": 0,\n"
            "  \"bad\": 3,\n"
            "  \"ready\": 1200,\n"
            "  \"lastCheckSecs\": null,\n"
            "  \"lastFullPrecompileSecs\": 95.5,\n"
            "  \"lastFullPrecompileAt\": 1767225600,\n"
            "  \"lastFullPrecompileMade\": 1200,\n"
            "  \"lastStartAt\": null,\n"
            "  \"lastStopAt\": null,\n"
            "  \"preparedFor\": {\n"
            "    \"exeSha256\": \"" + std::string(64, 'f') + "\",\n"
            "    \"gpu\": \"RTX 4070\",\n"
            "    \"driver\": \"572.16\",\n"
            "    \"cacheDir\": " + nlohmann::json((s.dir / "cache").string()).dump() + "\n"
            "  }\n"
            "}");
  // Each save also sends the statistics to the window, and the latest event must match the file.
  EXPECT_EQ(s.recording.second->payloads(kLauncherStatsEvent).back()["ready"], 1200);
}

// The counts seen in a failed phase must not replace those from before it.
TEST(PipelineLineStep, FailedPhaseDropsItsHeldBackCounts) {
  Session s;
  // Stands for the value of an earlier run, which has to survive the failure.
  s.stats.stats->known = 10;
  // Before the phase: the list was made before, which records the setup too.
  s.line("pipelines: the list was made before, nothing to make (850 ms)");
  // The line is passed on whole behind "@note ". It also opens the phase, so the counts after it
  // are held back.
  EXPECT_EQ(s.line("First start with this pipeline list (20 recipes)").message,
            "@note First start with this pipeline list (20 recipes)");
  EXPECT_TRUE(s.state.pipeline_notes_seen);
  s.line("1200 pipelines known, 5 made before, 0 bad; 1195 to make, go");
  s.line("5 made in 2 s");
  s.line("1100 of 1200 kept as pipeline blobs, in 3 s");
  s.line("pipelines: 900 ready");
  EXPECT_EQ(s.stats.stats->known, 10u);  // held back while the phase runs
  s.line("The pipeline list's precompile failed (exit 3)");

  const Stats& st = *s.stats.stats;
  // The phase said 1200 known and 5 made before. Both are dropped, so known is still 10 and
  // madeBefore is still empty, while the 900 of the ready line stays.
  EXPECT_EQ(st.known, 10u);
  EXPECT_EQ(st.madeBefore, std::nullopt);
  EXPECT_EQ(st.ready, 900u);
  EXPECT_DOUBLE_EQ(*st.lastCheckSecs, 0.85);
  EXPECT_EQ(s.state.precompile_end, PrecompileEnd::failed);
  EXPECT_TRUE(s.state.outcome_reached);
  EXPECT_TRUE(s.stats.tracker.pending_closed);
  // The setup comes from the line before the phase, as a failed precompile does not record one.
  ASSERT_TRUE(st.preparedFor);
  EXPECT_EQ(st.preparedFor->driver, "572.16");
  // Memory and file agree at the end, so the last change was saved too.
  EXPECT_TRUE(stats_equal(load_stats(s.dir.path()), st));
}

TEST(PipelineLineStep, MadePhaseAppliesWhatItHeldBack) {
  Session s;
  // This line opens a phase just as a first start does. Without it the counts below would show in
  // the statistics at once.
  s.line("pipelines: the game met pipelines while playing");
  s.line("40 pipelines known, 0 made before, 0 bad; 40 to make, go");
  s.line("40 made in 12.5 s");
  EXPECT_EQ(s.stats.stats->known, std::nullopt);
  s.line("The pipeline list is made");
  EXPECT_EQ(s.stats.stats->known, 40u);
  // The closing line names no number, so the 40 comes from the lines held back.
  EXPECT_EQ(s.stats.stats->ready, 40u);
  EXPECT_EQ(s.stats.stats->lastFullPrecompileMade, 40u);
  EXPECT_EQ(s.stats.stats->lastFullPrecompileAt, 1767225600u);
  // The outcome closes the phase: a later opener holds nothing back.
  s.line("First start with this pipeline list");
  EXPECT_FALSE(s.stats.tracker.pending_stats);
}

// With no notes seen, no closing line is awaited: the made line itself ends the precompile, and
// its numbers tell success from failure.
TEST(PipelineLineStep, WithoutNotesTheMadeCountDecidesTheOutcome) {
  struct Case {
    std::string made_line;
    bool made;
  };
  // Each case has 20 to make. 15 made falls short; 15 made and 5 that ended their process reach
  // 20; 15 and 4 stop at 19.
  for (const Case& c : {Case{"15 made in 12 s", false},
                        Case{"15 made in 12 s (5 ended their process)", true},
                        Case{"15 made in 12 s (4 ended their process)", false}}) {
    Session s(Kind::play);
    s.line("20 pipelines known, 0 made before, 0 bad; 20 to make, go");
    auto step = s.line(c.made_line);
    // The outcome is reached in success and failure alike, so preparedFor is what tells them
    // apart.
    EXPECT_TRUE(s.state.outcome_reached) << c.made_line;
    EXPECT_EQ(step.message, "") << c.made_line;
    // Only a made list records the setup.
    EXPECT_EQ(s.stats.stats->preparedFor.has_value(), c.made) << c.made_line;
  }

  // A total on the status does not replace a counts line.
  Session unset(Kind::play);
  unset.status.total = 30;
  EXPECT_EQ(unset.line("15 made in 12 s").message, "");  // no count to reach: failed
  EXPECT_FALSE(unset.stats.stats->preparedFor);

  // With 0 to make no made line is needed: the counts line alone ends the precompile as a success.
  Session zero(Kind::play);
  zero.line("20 pipelines known, 20 made before, 0 bad; 0 to make, nothing");
  EXPECT_TRUE(zero.state.outcome_reached);
  EXPECT_FALSE(zero.state.precompile_running);
  EXPECT_TRUE(zero.stats.stats->preparedFor);
}

// A time the system's reader would take as NaN would make every later line a change.
TEST(PipelineLineStep, ATimeThatIsNotADecimalNumberChangesNothing) {
  // The hexadecimal form has a finite value and is refused all the same, since only decimal forms
  // are times.
  for (std::string_view time : {"nan", "-nan", "inf", "0x1p3"}) {
    Session s(Kind::play);
    auto line = "pipelines: the list was made before, nothing to make (" + std::string(time) + " ms)";
    EXPECT_FALSE(parse_pipeline_line(line)) << time;
    EXPECT_FALSE(s.line(line).save) << time;
    // NaN differs from itself, so a stored one would show here as a change, on a line that says
    // nothing about pipelines.
    EXPECT_FALSE(s.line("Game running").save) << time;
    EXPECT_EQ(s.stats.stats->lastCheckSecs, std::nullopt) << time;
  }
}

// A profile session has no statistics object, so the step has to work without one.
TEST(PipelineLineStep, ProfileKeepsNoStatisticsAndSeesNoNotes) {
  Session s(Kind::profile);
  EXPECT_FALSE(s.stats.stats);
  s.line("First start with this pipeline list");
  EXPECT_FALSE(s.state.pipeline_notes_seen);
  EXPECT_FALSE(s.line(kCounts).save);
  EXPECT_FALSE(std::filesystem::exists(s.dir / "launcher-stats.json"));
}

// Sends one line through a real pipe in two parts, to show that the splitter keeps the first part
// until the rest arrives.
TEST(PipelineLineStep, ALineSplitAcrossTwoReadsIsOneLine) {
#ifdef _WIN32
  GTEST_SKIP() << "the fake core is a Linux build";
#endif
  test::FakeCore core;
  // The core writes half a line, waits for the file "more", then writes the rest and a last line
  // without a line feed.
  core.script(nlohmann::json::parse(R"({"calls": [{"steps": [
      {"rawOut": "1200 pipelines known, 0 made before (on this driver), "},
      {"waitFile": "more"},
      {"rawOut": "3 bad; 1200 to make, go\r\n"},
      {"outHex": "6c61737420c3"}]}]})"));
  platform::ChildSpec spec;
  spec.program = core.exe();
  spec.args = {"first-start"};
  spec.working_dir = core.folder();
  platform::Child child;
  int code = 0;
  std::string text;
  ASSERT_TRUE(platform::Child::spawn(spec, child, code, text)) << text;
  platform::PipeReader out = child.take_stdout();

  // One splitter serves all reads, as it carries the unfinished line from one to the next.
  LineSplitter splitter;
  std::vector<std::string> lines;
  size_t reads = 0;
  std::byte buf[8192];
  for (std::ptrdiff_t n; (n = out.read(buf)) > 0; ++reads) {
    core.dir().write("core/more", "");  // the rest of the line only after this read
    for (auto& l : splitter.feed({reinterpret_cast<const char*>(buf), static_cast<size_t>(n)})) {
      lines.push_back(std::move(l));
    }
  }
  for (auto& last : splitter.finish()) lines.push_back(std::move(last));
  // The output is read to its end first, since a child blocked on a full pipe would not exit.
  child.wait();

  // Only a lower bound holds, as the pipe may deliver the second part in several reads.
  EXPECT_GE(reads, 2u);
  ASSERT_EQ(lines.size(), 2u);
  // The last byte, C3, begins a two-byte UTF-8 character that never completes, so U+FFFD takes its
  // place. With no line feed after it, this line comes from finish().
  EXPECT_EQ(lines[1], "last \xEF\xBF\xBD");
  Session s;
  s.line(lines[0]);
  // The 3 stood in the second part, so the two parts were joined before parsing.
  EXPECT_EQ(s.stats.stats->bad, 3u);
  EXPECT_EQ(s.status.total, 1200u);
}

}  // namespace
}  // namespace velmo
