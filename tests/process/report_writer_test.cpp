/*
 * Checks the writer that stands between an operation's loop and a slow window. Log batches and
 * statistics are queued and sent outside the caller's thread; log() blocks once the queue reaches
 * its bound, and waiting statistics shrink to the latest state. HeldWindow blocks the first send
 * until release(), which makes the queue fill in a known way, and finish() comes before the
 * results are read.
 */
#include "process/report_writer.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "process/recording_sink.hpp"
#include "support/temp_dir.hpp"

namespace velmo {
namespace {

using namespace std::chrono_literals;

// A window that takes nothing until it is let go.
struct HeldWindow {
  // The hook keeps a pointer to this object, so it must stay in place while events are sent.
  HeldWindow() {
    sink->on_emit = [this](std::string_view, const nlohmann::ordered_json&) { gate.wait(); };
  }
  // Can be called once only, as a promise takes a single value. After that the gate stays open for
  // all later sends.
  void release() { let_go.set_value(); }

  std::shared_ptr<test::RecordingSink> sink = std::make_shared<test::RecordingSink>();
  std::promise<void> let_go;
  std::shared_future<void> gate = let_go.get_future().share();
};

TEST(ReportWriter, ASlowWindowHoldsTheLoopOnceTheQueuedBytesReachTheBound) {
  HeldWindow window;
  OperationReport report;
  report.app = App{window.sink};
  SessionStats no_stats;
  // The bound is 3 MiB. Eight batches stay far below 64 jobs, so only the bytes can stop the loop.
  ReportWriter writer(report, no_stats, {.jobs = 64, .bytes = 3u << 20});

  std::atomic<int> handed{0};
  // The loop needs its own thread, because log() is expected to block and the test must still
  // reach release().
  auto loop = std::async(std::launch::async, [&] {
    for (int i = 0; i < 8; ++i) {
      writer.log({{LogSource::out, std::string(1u << 20, static_cast<char>('a' + i))}});
      ++handed;
    }
  });
  // One batch in the window's hands, two of a megabyte each in the queue; the fourth waits.
  EXPECT_EQ(loop.wait_for(100ms), std::future_status::timeout);
  // An upper limit, as a slow start may have handed over fewer by now.
  EXPECT_LE(handed.load(), 3);
  window.release();
  // The loop ends first, so that all eight batches are handed over before finish().
  loop.get();
  writer.finish();

  auto batches = window.sink->payloads("process-log");
  ASSERT_EQ(batches.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(batches[i][0]["text"].get<std::string>()[0], 'a' + i);  // in order
  }
}

TEST(ReportWriter, StatisticsAreWrittenOnceForManyChangesAndTheLastStateStays) {
  HeldWindow window;
  test::TempDir dir;
  OperationReport report;
  report.app = App{window.sink};
  SessionStats session = init_session_stats(Kind::shaders, dir.path());
  ReportWriter writer(report, session);

  // Keeps the window busy, so that the statistics below pile up behind it.
  writer.log({{LogLine{LogSource::out, "first"}}});  // the window holds this one
  Stats s;
  for (std::uint64_t ready = 1; ready <= 1000; ++ready) {
    s.ready = ready;
    writer.stats(s);
  }
  window.release();
  writer.finish();

  auto announced = window.sink->payloads(kLauncherStatsEvent);
  // A thousand changes give one event, which carries the last state, 1000, and none of those
  // between.
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0]["ready"], 1000);
  EXPECT_EQ(load_stats(dir.path()).ready, 1000u);
}

TEST(ReportWriter, ASessionWithoutStatisticsWritesNone) {
  test::TempDir dir;
  OperationReport report;
  auto [app, sink] = test::recording_app();
  report.app = app;
  SessionStats profile = init_session_stats(Kind::profile, dir.path());
  {
    // The writer lives in a block of its own, so it is gone before the checks.
    ReportWriter writer(report, profile);
    writer.stats(Stats{.ready = 3});
  }
  EXPECT_TRUE(sink->payloads(kLauncherStatsEvent).empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "launcher-stats.json"));
}

}  // namespace
}  // namespace velmo
