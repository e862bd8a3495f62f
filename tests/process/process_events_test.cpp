/*
 * Checks what an operation tells the window and launcher.log. An OperationReport owns the opened
 * log and holds the application handle; each batch of lines goes to the file first and then out as
 * one event, with invalid UTF-8 replaced in both. Later operations append to the same file, and a
 * failed write or send costs only that batch. A recording sink keeps the events, and its hook
 * looks at the file or throws in the middle of a send.
 */
#include "process/process_events.hpp"

#include <gtest/gtest.h>

#include "process/recording_sink.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using nlohmann::ordered_json;

// The dumped text is compared, not the parsed values, so the order of the keys counts too. Fields
// without a value appear as null instead of being left out.
TEST(ProcessStatus, PayloadHasEveryKeyInOrderWithNullsBeforeProgress) {
  ProcessStatus s;
  s.kind = Kind::shaders;
  EXPECT_EQ(process_status_json(s).dump(),
            R"({"kind":"shaders","active":true,"message":"","done":null,"total":null,)"
            R"("failed":false,"diagnostic":false,"reason":null,"playedSecs":null,"mods":[]})");

  s.kind = Kind::play;
  s.active = false;
  s.message = "The game stopped";
  s.done = 100;
  s.total = 100;
  s.failed = true;
  s.diagnostic = true;
  s.reason = CrashReason::device_lost;
  s.playedSecs = 61;
  // A mod name need not be valid UTF-8. By default the JSON library throws on such bytes when
  // dumping, so they have to be replaced before that.
  s.mods = {"Better HUD", "\xff"};
  EXPECT_EQ(process_status_json(s).dump(),
            R"({"kind":"play","active":false,"message":"The game stopped","done":100,)"
            R"("total":100,"failed":true,"diagnostic":true,"reason":"device_lost",)"
            R"("playedSecs":61,"mods":["Better HUD",")" "\xEF\xBF\xBD" R"("]})");
}

TEST(ProcessLog, FileAndEventCarryTheSameLinesInOrder) {
  test::TempDir dir;
  auto log = open_launcher_log(dir.path());
  ASSERT_TRUE(log) << log.error().text();
  auto [app, sink] = test::recording_app();
  OperationReport report{ProcessStatus{}, app, std::move(*log)};
  const auto file = dir / "logs" / "launcher.log";

  // Each batch is in the file before its event goes out.
  std::vector<std::string> file_at_send;
  // Runs inside the send, so it sees the file as it is at that moment. Text still sitting in a
  // buffer would be missing here.
  sink->on_emit = [&](std::string_view, const ordered_json&) {
    file_at_send.push_back(test::read_text(file));
  };

  // Covers text that itself begins with a bracket, an empty line, which still gets its own entry,
  // and two invalid bytes, which become one U+FFFD each.
  const std::vector<LogLine> lines = {
      {LogSource::out, "[core] loading [x]"},
      {LogSource::err, ""},
      {LogSource::out, "caf\xC3\xA9 \xFF\xFE end"},
  };
  emit_process_log(report, lines);
  log_launcher_line(report, "Play \xE2\x80\xA2 /games/taverin.exe");

  const std::string expected =
      "[stdout] [core] loading [x]\n"
      "[stderr] \n"
      "[stdout] caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD end\n"
      "[launcher] Play \xE2\x80\xA2 /games/taverin.exe\n";
  EXPECT_EQ(test::read_text(file), expected);
  ASSERT_EQ(file_at_send.size(), 2u);
  // At the first send the file holds the first batch and nothing of the launcher's line yet.
  EXPECT_EQ(file_at_send[0], expected.substr(0, expected.find("[launcher]")));

  auto batches = sink->payloads(kProcessLogEvent);
  // There is one event for each call, not for each line: three lines and one line make two events.
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].dump(),
            R"([{"source":"stdout","text":"[core] loading [x]"},{"source":"stderr","text":""},)"
            R"({"source":"stdout","text":"caf)" "\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD" R"( end"}])");
  EXPECT_EQ(batches[1][0]["source"], "launcher");
}

// Each round opens the log anew and lets it go at the end, as separate operations do.
TEST(ProcessLog, LaterOperationsAppendAndNeverTruncate) {
  test::TempDir dir;
  for (const char* text : {"first", "second"}) {
    auto log = open_launcher_log(dir.path());
    ASSERT_TRUE(log);
    // The application handle has no sink here, and the line still reaches the file.
    OperationReport report{ProcessStatus{}, App{}, std::move(*log)};
    log_launcher_line(report, text);
  }
  EXPECT_EQ(test::read_text(dir / "logs" / "launcher.log"), "[launcher] first\n[launcher] second\n");
}

TEST(ProcessLog, OpeningFailsWithTheBareSystemError) {
  test::TempDir dir;
  // A plain file takes the name of the folder, so the log cannot be opened.
  dir.write("logs", "a file where the folder should be");
  auto log = open_launcher_log(dir.path());
  ASSERT_FALSE(log);
  EXPECT_TRUE(log.error().os_code());
  // No cause means the system's error comes as it is, not wrapped in another one.
  EXPECT_EQ(log.error().cause(), nullptr);
}

TEST(ProcessLog, FailedWritesAndSendsAreDroppedAndLaterLinesGoOn) {
  std::vector<std::string> written;
  int calls = 0;
  // The writer stands in for the file and reports failure by returning false. It refers to calls
  // and written, which therefore are declared before it.
  auto log = LauncherLog::with_writer([&](std::string_view text) {
    if (++calls == 1) return false;  // the disk refused the first batch
    written.emplace_back(text);
    return true;
  });
  auto [app, sink] = test::recording_app();
  int sends = 0;
  sink->on_emit = [&](std::string_view, const ordered_json&) {
    // The hook runs before the sink stores the event, so a send that throws leaves no record.
    if (++sends == 1) throw std::runtime_error("window gone");
  };
  OperationReport report{ProcessStatus{}, app, std::move(log)};

  const std::vector<LogLine> first = {{LogSource::out, "one"}};
  const std::vector<LogLine> then = {{LogSource::out, "two"}, {LogSource::err, "three \xFF"}};
  EXPECT_NO_THROW(emit_process_log(report, first));
  EXPECT_NO_THROW(emit_process_log(report, then));
  EXPECT_NO_THROW(set_status_message(report, "Game running"));
  // The refused batch is not tried again: "one" is missing, and the next batch is written in one
  // piece.
  EXPECT_EQ(written, std::vector<std::string>{"[stdout] two\n[stderr] three \uFFFD\n"});
  auto statuses = sink->payloads(kProcessStatusEvent);
  ASSERT_EQ(statuses.size(), 1u);
  EXPECT_EQ(statuses[0]["message"], "Game running");
}

}  // namespace
}  // namespace velmo
