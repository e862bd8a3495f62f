/*
 * Runs sessions against a scripted core and checks what comes out: the events sent to the window,
 * launcher.log, the statistics and the marker files. A test builds a SessionRig, describes the
 * core's calls as JSON (arguments to match, lines to write, how to exit), starts an operation and
 * compares the records once it has ended. Hooks, sinks and the answer of the elevation prompt are
 * set before the start, because supervision then works in the background while the test waits or
 * stops it. The parser, channel and pump tests at the top need no rig and call their subject
 * directly.
 */
#include "process/session.hpp"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "process/fake_pkexec.hpp"
#include "process/session_rig.hpp"
#include "process/stats.hpp"
#include "support/fake_programs.hpp"

namespace velmo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::script_steps;

// Gives one step per line, in order: {"a", "b"} becomes [{"out":"a"},{"out":"b"}]. Starting from
// json::array() makes an empty list an empty array and not null.
json outs(std::vector<std::string> lines) {
  json steps = json::array();
  for (auto& l : lines) steps.push_back({{"out", l}});
  return steps;
}

// Compares whole elements, not parts of them. A line looked up in the log therefore needs its
// "[stdout] " or "[launcher] " prefix, while a status message has none.
bool contains(const std::vector<std::string>& v, std::string_view s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Runs one operation to its end.
void run(test::SessionRig& rig, Kind kind, json calls) {
  rig.core.script({{"calls", std::move(calls)}});
  auto started = rig.start(kind);
  // A failed ASSERT leaves this helper but not the test that called it, so the checks after run
  // still execute and may fail as a consequence. Read the first failure.
  ASSERT_TRUE(started) << started.error().text();
  ASSERT_TRUE(rig.wait_final());
}

TEST(ProgressLine, TakesExactlyFourWords) {
  // 120 done of 100 comes back as 100: a count above its total is cut to the total. The spaces at
  // both ends and the plus sign before 7 do no harm.
  auto p = parse_progress_line("  @progress shaders 120 100 +7 ");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->step, "shaders");
  EXPECT_EQ(p->done, 100u);
  EXPECT_EQ(p->total, 100u);
  EXPECT_EQ(p->n, 7u);
  // Words part at any white space, as the line's ends are trimmed of any.
  auto spaced = parse_progress_line("@progress pipelines\u00a01\t2\u20033");
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->total, 2u);
  EXPECT_EQ(spaced->n, 3u);
  // Each line breaks one rule: a number too few, one too many, an unknown step, a plus without
  // digits, a number too large, a negative one, no space after the tag, and the tag alone.
  // 18446744073709551616 is 2^64, one more than 64 bits hold, and has to be refused instead of
  // wrapping to 0.
  for (const char* rejected :
       {"@progress shaders 120 100", "@progress shaders 1 2 3 4", "@progress textures 1 2 3",
        "@progress pipelines 1 + 3", "@progress pipelines 1 18446744073709551616 3",
        "@progress pipelines -1 2 3", "@progressshaders 1 2 3", "@progress"}) {
    EXPECT_FALSE(parse_progress_line(rejected)) << rejected;
  }
}

TEST(OutputChannelTest, AFullChannelHoldsThePumpUntilTheLoopTakesLines) {
  // Room for four lines against the ten sent below, so the send cannot finish before the receiver
  // has taken some.
  OutputChannel channel(4);
  // Registered before the thread starts. Otherwise the receiving side could look at a channel
  // without senders and take it for disconnected.
  channel.add_sender();
  auto sent = std::async(std::launch::async, [&] {
    std::vector<TaggedLine> lines;
    for (int i = 0; i < 10; ++i) lines.push_back({LogSource::out, std::to_string(i)});
    bool ok = channel.send(std::move(lines));
    // The receive loop below ends through this call: disconnected turns true when the last sender
    // is gone, and without it the loop would go round forever.
    channel.drop_sender();
    return ok;
  });
  // Still unfinished after 50 ms means that the send is waiting for room and has neither dropped
  // lines nor grown the queue.
  EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  std::vector<std::string> got;
  bool disconnected = false;
  while (!disconnected) {
    // Takes at most three lines a call, so the sender is woken and blocked several times over; the
    // order must survive that.
    for (auto& l : channel.receive(std::chrono::milliseconds(20), 3, disconnected)) got.push_back(l.text);
  }
  EXPECT_TRUE(sent.get());
  EXPECT_EQ(got, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));

  OutputChannel closed(1);
  closed.add_sender();
  auto blocked = std::async(std::launch::async, [&] {
    return closed.send({{LogSource::out, "a"}, {LogSource::out, "b"}});
  });
  EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  // Nothing is ever received from this channel, so closing it is what wakes the blocked send. If
  // it did not, get() below would hang instead of failing.
  closed.close_receiver();
  EXPECT_FALSE(blocked.get());
}

TEST(OutputChannelTest, ASealedChannelKeepsWhatItHoldsAndTellsWhetherAPumpIsStillBusy) {
  OutputChannel channel(1);
  channel.add_sender();
  EXPECT_TRUE(channel.take_pumps_busy());  // started, not yet waiting on its pipe
  auto sent = std::async(std::launch::async, [&] {
    return channel.send({{LogSource::out, "a"}, {LogSource::out, "b"}});
  });
  bool disconnected = false;
  std::vector<std::string> got;
  // With room for one line, "b" can enter only after "a" has been taken. The send is thus made to
  // wait, which the busy check after the loop depends on.
  while (got.size() < 2) {
    for (auto& l : channel.receive(std::chrono::milliseconds(20), 1, disconnected)) got.push_back(l.text);
  }
  EXPECT_TRUE(sent.get());
  channel.reading(true);
  // Asking also clears the mark of past activity. That is why two asks in a row, with nothing
  // between them, give different answers.
  EXPECT_TRUE(channel.take_pumps_busy());  // it waited on the full channel since the last ask
  EXPECT_FALSE(channel.take_pumps_busy());  // now it only waits on its pipe
  channel.reading(false);

  EXPECT_TRUE(channel.send({{LogSource::out, "kept"}}));
  // Sealing differs from closing the receiver: new lines are refused, but the one already held can
  // still be collected.
  channel.seal();
  EXPECT_FALSE(channel.send({{LogSource::out, "refused"}}));
  // A wait of zero is enough, as the kept line is already in the channel.
  auto rest = channel.receive(std::chrono::milliseconds(0), 10, disconnected);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_EQ(rest[0].text, "kept");
}

TEST(OutputPump, AFailedReadIsOneLineOfItsStreamWithTheSystemsError) {
  auto channel = std::make_shared<OutputChannel>();
  channel->add_sender();
  // The pump runs on the test's own thread and has returned before anything is received. It also
  // gives up the sender registered above: nothing here calls drop_sender, yet the channel reports
  // itself disconnected at the end.
  pump_output_lines(platform::PipeReader{}, LogSource::err, channel);  // reading fails at once
  bool disconnected = false;
  auto lines = channel->receive(std::chrono::milliseconds(0), 10, disconnected);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].source, LogSource::err);
  EXPECT_EQ(lines[0].text,
            "Reading process output: " +
                Error::from(std::make_error_code(std::errc::bad_file_descriptor)).text());
  EXPECT_TRUE(disconnected);
}

// Counts instead of keeping: a million lines as JSON would be the test's own memory problem.
class CountingSink : public EventSink {
 public:
  // For process-log the payload is an array of lines, so its size is the length of the batch. A
  // status overwrites the one before, which leaves the final one. Nothing here is locked: the test
  // reads the members after operation_running has turned false.
  void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    if (event == "process-log") {
      ++batches;
      largest = std::max(largest, payload.size());
      if (payload.empty()) ++empty;
    }
    if (event == "process-status") last_status = payload;
  }
  std::size_t batches = 0, largest = 0, empty = 0;
  nlohmann::ordered_json last_status;
};

TEST(Supervision, AFloodOfAMillionLinesReachesTheLogInOrder) {
  test::SessionRig rig;
  test::ScopedEnv no_heap_check("TAVERIN_NV_PROFILE", "0");
  // The flood program takes the place of taverin.exe in the core's folder, and the JSON file
  // written beside it gives the number of lines.
  test::install_fake("fake_flood", rig.core.folder(), "taverin.exe");
  constexpr long long kLines = 1'000'000;
  std::ofstream(rig.core.folder() / "fake-flood.json") << json{{"lines", kLines}}.dump();
  auto sink = std::make_shared<CountingSink>();
  // Events now go to the counting sink and no longer to the rig's recording one, so the test polls
  // operation_running instead of waiting for a recorded final status.
  rig.app = App{sink};
  ASSERT_TRUE(rig.start(Kind::play));
  // 12000 rounds of 10 ms allow about two minutes before the test gives up.
  for (int i = 0; i < 12000 && operation_running(*rig.state.process); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_FALSE(operation_running(*rig.state.process));
  EXPECT_EQ(sink->last_status["message"], "Play finished");
  // No batch may carry more than 256 lines, however fast the core writes.
  EXPECT_LE(sink->largest, 256u);
  EXPECT_EQ(sink->empty, 0u);

  std::ifstream log(rig.launcher_folder / "logs" / "launcher.log");
  std::string line;
  long long next = 0;
  char expected[64];
  while (std::getline(log, line)) {
    if (!line.starts_with("[stdout] ")) continue;
    std::snprintf(expected, sizeof expected, "[stdout] flood line %09lld of the core's output", next);
    ASSERT_EQ(line, expected);
    ++next;
  }
  // The loop above would also accept a log that breaks off early; the total shows that the end
  // arrived too.
  EXPECT_EQ(next, kLines);
}

// Each event costs the window 20 ms on the session's clock (and a little real time), as a slow
// window does, and every line changes the statistics: what the core wrote before it ended must
// all arrive, and its last line decides the explanation.
TEST(Supervision, EveryLineOfAFastCoreReachesASlowWindowAndTheLog) {
  test::SessionRig rig;
  rig.sink->on_emit = [&rig](std::string_view, const nlohmann::ordered_json&) {
    rig.offset.store(rig.offset.load() + std::chrono::milliseconds(20));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  };
  std::vector<std::string> lines;
  // The number rises with the line, so the statistics change 20000 times and have to end at 20000.
  for (int i = 1; i <= 20000; ++i) lines.push_back(fmt::format("pipelines: {} ready", i));
  lines.push_back("thread 'main' panicked at src/render.rs:10: out of descriptors");
  run(rig, Kind::play, {script_steps(outs(lines), 101)});

  std::vector<std::string> expected;
  for (const auto& l : lines) expected.push_back("[stdout] " + l);
  // Works on its own copy and removes the launcher's lines, so that the events and the file can
  // both be compared with exactly what the core wrote.
  auto core_lines = [](std::vector<std::string> all) {
    std::erase_if(all, [](const std::string& l) { return !l.starts_with("[stdout] "); });
    return all;
  };
  EXPECT_EQ(core_lines(rig.logged()), expected);
  std::vector<std::string> in_file;
  std::istringstream file(rig.launcher_log());
  for (std::string l; std::getline(file, l);) in_file.push_back(l);
  EXPECT_EQ(core_lines(in_file), expected);

  // The reason is quoted from "panicked at" onward, without "thread 'main'" before it. Exit code
  // 101 is shown as 0x65, padded to eight digits.
  EXPECT_TRUE(rig.final_status()["message"].get<std::string>().starts_with(
      "Play stopped on an internal Velmo error (0x00000065): panicked at src/render.rs:10: out of "
      "descriptors."));
  // The statistics' last state is in the file and was the last one announced.
  EXPECT_EQ(load_stats(rig.launcher_folder).ready, 20000u);
  EXPECT_EQ(rig.sink->payloads("launcher-stats").back()["ready"], 20000);
}

TEST(Supervision, AGrandchildHoldingThePipesDoesNotKeepTheOperationAlive) {
  test::SessionRig rig;
  // Shortens the time the session goes on reading after the core's end, which this test has to
  // wait out in full because the pipes stay open.
  rig.hooks.timing.drain = std::chrono::milliseconds(200);
  const auto start = std::chrono::steady_clock::now();
  run(rig, Kind::play,
      {script_steps({{{"out", "before"}}, {{"grandchild", 30000}}, {{"out", "after"}}})});
  // The grandchild is given 30000 and keeps the pipes open, so waiting for their end would take
  // far longer than this bound. Staying below it shows that the core's own end decides.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_EQ(rig.final_status()["message"], "Play finished");
  // Written by the core after the grandchild had taken hold of the pipes: giving up on the pipes
  // must not lose the core's last words.
  EXPECT_TRUE(contains(rig.logged(), "[stdout] after"));
}

TEST(Supervision, ASilentCoreEndsWithoutAnEmptyBatch) {
  test::SessionRig rig;
  run(rig, Kind::play, {script_steps(json::array())});
  // Also passes when no process-log event was sent at all. What must not appear is a batch without
  // lines.
  for (const auto& batch : rig.sink->payloads("process-log")) EXPECT_FALSE(batch.empty());
  EXPECT_EQ(rig.final_status()["message"], "Play finished");
}

TEST(Supervision, AWindowThatRefusesEventsNeverEndsTheOperation) {
  test::SessionRig rig;
  // Every kind of event fails, the statistics sent from the supervision loop included.
  rig.sink->on_emit = [](std::string_view, const nlohmann::ordered_json&) {
    throw std::runtime_error("window gone");
  };
  rig.core.script({{"calls", {script_steps(outs({"pipelines: 5 ready", "hello"}))}}});
  ASSERT_TRUE(rig.start(Kind::play));
  // Uses no run helper, which waits for a final status, because this sink throws on that event as
  // well. The limit is 6000 times 5 ms, about 30 seconds.
  for (int i = 0; i < 6000 && operation_running(*rig.state.process); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(operation_running(*rig.state.process));
  EXPECT_EQ(load_stats(rig.launcher_folder).ready, 5u);
  // The two lines stand next to each other in the file: the log is written in full and in order
  // although no event got through.
  EXPECT_NE(rig.launcher_log().find("[stdout] hello\n[launcher] Play finished\n"), std::string::npos);
}

TEST(Supervision, ACrashIsExplainedWithTheModsAndTheCoresReport) {
  test::SessionRig rig;
  // Better HUD is announced twice and must be listed once, in the place of its first mention. The
  // line with nothing between "Mod" and "loaded" adds no name.
  json steps = outs({"Mod Better HUD loaded (v1.2)", "Mod No Fog loaded (v3)",
                     "Mod Better HUD loaded (v1.2)", "Mod  loaded (nameless)",
                     "TAVERIN: UNHANDLED EXCEPTION at 0x7ff NVWGF2UMX.DLL", "  title said: GPU hung"});
  // The fault is reported as 0xC0000005 with the reason access_violation. The driver named in the
  // message comes from the DLL in the exception line, which is recognised although it is in
  // capitals.
  steps.push_back({{"crash", "segv"}});
  run(rig, Kind::play, {script_steps(steps)});
  auto final = rig.final_status();
  EXPECT_EQ(final["message"],
            "Crash (0xC0000005 in NVIDIA / Frame Gen driver): Try turning off Built-in "
            "MFG-Unlocker or Frame Generation, and update your NVIDIA driver.");
  EXPECT_TRUE(final["failed"].get<bool>());
  EXPECT_EQ(final["reason"], "access_violation");
  EXPECT_EQ(final["mods"], json({"Better HUD", "No Fog"}));
  auto lines = rig.logged();
  // The advice about mods comes last in the log, after the line that explains the crash.
  EXPECT_EQ(lines.back(),
            "[launcher] Mods were loaded (Better HUD, No Fog): try once without them first, a mod "
            "can cause this.");
}

TEST(Supervision, SixModsKeepFiveAndAnEllipsis) {
  test::SessionRig rig;
  std::vector<std::string> mods;
  // Seven short names and one of 50 letters make eight. The list keeps A to E, and the three left
  // over become a single ellipsis.
  for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) {
    mods.push_back(std::string("Mod ") + name + " loaded (1)");
  }
  mods.push_back("Mod " + std::string(50, 'x') + " loaded (1)");
  run(rig, Kind::play, {script_steps(outs(mods), 1)});
  EXPECT_EQ(rig.final_status()["mods"], json({"A", "B", "C", "D", "E", "\u2026"}));
  // With no panic line and no crash, the code itself is the message, in decimal and as eight hex
  // digits.
  EXPECT_EQ(rig.final_status()["message"], "Play ended with exit code 1 (0x00000001)");
}

TEST(Supervision, APanicIsAnInternalError) {
  test::SessionRig rig;
  // The marker is found in capitals too, but is quoted as the core wrote it. The two trailing
  // spaces go before the full stop is added, so the text reads "no adapter." and not "no adapter
  // .".
  run(rig, Kind::play,
      {script_steps(outs({"thread 'main' PANICKED AT src/render.rs:10: no adapter  "}), 101)});
  EXPECT_EQ(rig.final_status()["reason"], "internal_error");
  EXPECT_TRUE(rig.final_status()["message"].get<std::string>().starts_with(
      "Play stopped on an internal Velmo error (0x00000065): PANICKED AT src/render.rs:10: no "
      "adapter. Update Velmo"));
}

TEST(Supervision, ACoreThatCannotStartEndsTheOperation) {
  test::SessionRig rig;
  // The file stays in place and loses its right to execute, so the launch fails with
  // permission_denied and not with a missing file.
  fs::permissions(rig.core.exe(), fs::perms::owner_read | fs::perms::owner_write);
  // The start itself still succeeds, as run asserts. The failure comes later, as the final status
  // of the operation.
  run(rig, Kind::shaders, json::array());
  auto final = rig.final_status();
  EXPECT_EQ(final["message"], "Starting taverin.exe: " +
                                  Error::from(std::make_error_code(std::errc::permission_denied)).text());
  EXPECT_TRUE(final["failed"].get<bool>());
  EXPECT_EQ(final["reason"], "other");
}

TEST(Supervision, PlayTimeIsNotCountedWhileAPrecompileRuns) {
  test::SessionRig rig;
  // The line announces a precompile with 10 to go and nothing reports its end, so the whole run
  // counts as precompiling. The play time is then null, not 0.
  run(rig, Kind::play, {script_steps(outs({"First start with this pipeline list: 10 to go"}))});
  EXPECT_TRUE(rig.final_status()["playedSecs"].is_null());
}

TEST(Shaders, ProgressLinesOfAPreparation) {
  test::SessionRig rig;
  // A tick sends only its last status message: one line a tick shows each line's.
  rig.hooks.timing.batch = 1;
  // 5/10 is shown, while 3/0 is not, as its total is zero. "programs 12 translated of 40" sets the
  // counts to 12 and 40, and "Containers read" is shown without changing them. The last line has a
  // word too many for a progress line and goes to the log as plain output.
  run(rig, Kind::shaders,
      {script_steps(outs({"PROGRESS 5/10 containers", "PROGRESS 3/0", "programs 12 translated of 40",
                          "Containers read", "@progress pipelines 1 2 3 4"}),
                    0, {"first-start"})});
  auto messages = rig.status_messages();
  EXPECT_TRUE(contains(messages, "PROGRESS 5/10 containers"));
  EXPECT_FALSE(contains(messages, "PROGRESS 3/0"));
  EXPECT_TRUE(contains(messages, "programs 12 translated of 40"));
  EXPECT_TRUE(contains(messages, "Containers read"));
  EXPECT_EQ(rig.final_status()["done"], 12);
  EXPECT_EQ(rig.final_status()["total"], 40);
  EXPECT_EQ(rig.final_status()["message"], "Prepare Shaders finished");
  EXPECT_TRUE(contains(rig.logged(), "[stdout] @progress pipelines 1 2 3 4"));  // five words

  EXPECT_EQ(rig.calls_of("first-start").at(0)["args"],
            json({"first-start", (rig.game / "game_scarlett_master.exe").string()}));
}

TEST(Shaders, PlayTreatsProgressCountsAsOrdinaryLines) {
  test::SessionRig rig;
  run(rig, Kind::play, {script_steps(outs({"PROGRESS 5/10"}))});
  EXPECT_FALSE(contains(rig.status_messages(), "PROGRESS 5/10"));
  EXPECT_TRUE(contains(rig.logged(), "[stdout] PROGRESS 5/10"));
  // Counts belong to a preparation: during play the line is logged, but it sets no total.
  EXPECT_TRUE(rig.final_status()["total"].is_null());
}

TEST(Shaders, ABuildWithoutFirstStartIsRetriedInCompatibilityMode) {
  test::SessionRig rig;
  // The core turns first-start down, and the session then calls translate by itself within the
  // same operation. The second entry answers that call alone.
  run(rig, Kind::shaders,
      {{{"when", {"first-start"}}, {"reject", true}},
       script_steps(outs({"PROGRESS 1/2"}), 0, {"translate"})});
  EXPECT_EQ(rig.final_status()["message"], "Shader translation finished in compatibility mode");
  EXPECT_EQ(rig.calls_of("translate").at(0)["args"],
            json({"translate", rig.game.string(), "--pipelines"}));
  auto messages = rig.status_messages();
  // Looks only at messages from the switch onward. "Preparing shaders" may come before it, but
  // must not return once the compatibility mode is announced.
  auto translating = std::find(messages.begin(), messages.end(),
                               "Translating shaders in compatibility mode");
  ASSERT_NE(translating, messages.end());
  EXPECT_EQ(std::count(translating, messages.end(), "Preparing shaders"), 0);
  EXPECT_TRUE(contains(rig.logged(),
                       "[launcher] This TAVERIN build uses translate --pipelines. Compatibility "
                       "mode reports shader and pipeline results, and may leave the gameplay "
                       "cache unchanged."));
}

// The test framework builds a new fixture for each test, so markers and recorded calls do not leak
// from one to the next. Within a test they last across runs, which the checks for a remembered
// answer rely on. pkexec_ is declared after rig_ and so is destroyed before it.
class HeapSteps : public ::testing::Test {
 protected:
  // Sets what the fake elevation prompt will answer. Call it before the operation starts.
  void pkexec(std::string_view answer) { pkexec_.answer(answer); }
  // Path of a marker file in the rig's local data folder, where the play step remembers how an
  // earlier raise went.
  fs::path marker(std::string_view name) const { return rig_.core.dir() / "local" / "Taverin" / name; }

  test::SessionRig rig_;
  test::FakePkexec pkexec_;
};

TEST_F(HeapSteps, ADeclinedRaiseIsRememberedAndNotAskedAgain) {
  pkexec("dismiss");
  // Exit code 1 from the check means that the heap is too small, which leads to the prompt.
  // Declining it does not stop the game: the final message is still "Play finished".
  json calls = {{{"when", {"nv-profile", "--check"}}, {"exit", 1}}};
  run(rig_, Kind::play, calls);
  EXPECT_EQ(test::read_text(marker(kHeapDeclinedMarker)), "declined");
  auto messages = rig_.status_messages();
  EXPECT_TRUE(contains(messages, "Raising NVIDIA's shader heap to 2048 MiB (Windows asks)\u2026"));
  auto lines = rig_.logged();
  EXPECT_TRUE(contains(lines,
                       "[launcher] NVIDIA's shader heap is 512 MiB, and the game fills it (device "
                       "lost, 0x887A0005). Windows asks to raise it to 2048 MiB."));
  EXPECT_TRUE(contains(lines,
                       "[launcher] Not raised (declined or refused): a lost device (0x887A0005) is "
                       "to be expected, above all with ray tracing. Prepare the PC asks again."));
  EXPECT_EQ(rig_.final_status()["message"], "Play finished");

  // The second run gets empty records. App holds the sink, so it has to be built again along with
  // it.
  rig_.sink = std::make_shared<test::RecordingSink>();
  rig_.app = App{rig_.sink};
  run(rig_, Kind::play, calls);
  // Calls are counted over both runs: the first made the check, its declined raise never reached
  // the core, and the second run made none.
  EXPECT_EQ(rig_.calls_of("nv-profile").size(), 1u);  // the marker stops the second check
}

TEST_F(HeapSteps, AnAcceptedRaiseRecordsItsSize) {
  pkexec("approve");
  run(rig_, Kind::play,
      {{{"when", {"nv-profile", "--check"}}, {"exit", 1}}, {{"when", {"nv-profile", "--mb"}}}});
  // The marker holds the size as text, not a mere flag.
  EXPECT_EQ(test::read_text(marker(kProfileSetMarker)), "2048");
  EXPECT_FALSE(fs::exists(marker(kHeapDeclinedMarker)));
  EXPECT_TRUE(contains(rig_.logged(),
                       "[launcher] NVIDIA's shader heap is 2048 MiB for this game from now on."));
}

TEST_F(HeapSteps, ARefusedRaiseWritesNoMarkerAndAHungCheckIsBounded) {
  pkexec("approve");
  // Here the user agrees but the raise fails with code 5. Neither marker is written, so the next
  // play checks again, which the second half of this test needs.
  run(rig_, Kind::play,
      {{{"when", {"nv-profile", "--check"}}, {"exit", 1}},
       {{"when", {"nv-profile", "--mb"}}, {"exit", 5}}});
  EXPECT_FALSE(fs::exists(marker(kHeapDeclinedMarker)));
  EXPECT_FALSE(fs::exists(marker(kProfileSetMarker)));

  // The next check never ends by itself. After 100 ms the session gives up on it and starts the
  // game all the same.
  rig_.hooks.nv_check_limit = std::chrono::milliseconds(100);
  run(rig_, Kind::play, {{{"when", {"nv-profile", "--check"}}, {"steps", {{{"hang", true}}}}}});
  EXPECT_EQ(rig_.final_status()["message"], "Play finished");
}

TEST_F(HeapSteps, AStopWhileTheHeapIsRaisedCancelsTheRun) {
  pkexec("approve");
  // The raise waits for the file core/raised, so the stop is certain to come while it is under
  // way.
  rig_.core.script({{"calls",
                     {{{"when", {"nv-profile", "--check"}}, {"exit", 1}},
                      {{"when", {"nv-profile", "--mb"}}, {"steps", {{{"waitFile", "raised"}}}}}}}});
  ASSERT_TRUE(rig_.start(Kind::play));
  ASSERT_TRUE(rig_.wait_message("Raising NVIDIA's shader heap to 2048 MiB (Windows asks)\u2026"));
  ASSERT_TRUE(stop_operation(*rig_.state.process));
  // Released only after the stop has been accepted. In the other order the raise could end first
  // and the game would start.
  rig_.core.dir().write("core/raised", "");
  ASSERT_TRUE(rig_.wait_final());
  EXPECT_EQ(rig_.final_status()["message"], "Game stopped");
  EXPECT_EQ(rig_.calls_of("nv-profile").size(), 2u);  // the raise finished
  // The stop lets the raise finish, but nothing may be started after it.
  EXPECT_TRUE(rig_.calls_of("run").empty());
}

TEST_F(HeapSteps, TheProfileRaisesAndChecksAgain) {
  pkexec("approve");
  // "call": 1 limits the first entry to the first check, so the check after the raise falls to the
  // second entry. Its exit code 3 is reported as needing no changes.
  run(rig_, Kind::profile,
      {{{"when", {"nv-profile", "--check"}}, {"call", 1}, {"exit", 1}},
       {{"when", {"nv-profile", "--check"}}, {"exit", 3}}});
  EXPECT_EQ(rig_.final_status()["message"], "NVIDIA shader profile needs no changes");
  EXPECT_TRUE(contains(rig_.status_messages(), "Raising NVIDIA's shader heap (Windows asks)\u2026"));
  auto calls = rig_.calls_of("nv-profile");
  // Check, raise, check again: the second check decides the final message, not the exit code of
  // the raise.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[1]["args"], json({"nv-profile", "--mb", "2048"}));
  EXPECT_EQ(calls[2]["env"]["NO_COLOR"], "1");
  EXPECT_FALSE(fs::exists(marker(kProfileSetMarker)));  // only the play step keeps markers
}

TEST_F(HeapSteps, AStoppedProfileCheckAsksForNoElevation) {
  pkexec("approve");
  // The check hangs, so the stop reaches it while it is still running and before any result could
  // call for a raise.
  rig_.core.script({{"calls", {{{"when", {"nv-profile", "--check"}}, {"steps", {{{"hang", true}}}}}}}});
  ASSERT_TRUE(rig_.start(Kind::profile));
  ASSERT_TRUE(rig_.wait_message("Applying NVIDIA shader profile"));
  ASSERT_TRUE(stop_operation(*rig_.state.process));
  ASSERT_TRUE(rig_.wait_final());
  EXPECT_EQ(rig_.final_status()["message"], "Operation canceled");
  // A check cut short by a stop must not be read as a heap that is too small, or the prompt would
  // appear after the user has canceled.
  EXPECT_FALSE(pkexec_.asked());
}

TEST(GraphicsPreference, AWrittenPreferenceIsLogged) {
  test::SessionRig rig;
  std::vector<fs::path> asked;
  // Stands in for the real graphics preference. Returning true means that a preference was
  // written, which is what brings the log line; the list shows that it was asked once, for the
  // core's program.
  rig.hooks.ensure_gpu_preference = [&](const fs::path& exe) {
    asked.push_back(exe);
    return true;
  };
  run(rig, Kind::play, json::array());
  EXPECT_EQ(asked, std::vector<fs::path>{rig.core.exe()});
  EXPECT_TRUE(contains(rig.logged(),
                       "[launcher] taverin.exe now runs on the High performance GPU (Windows "
                       "graphics preference)."));
}

}  // namespace
}  // namespace velmo
