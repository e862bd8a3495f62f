// What a supervised run reports, written and sent on a thread of its own in the order the
// supervision loop produced it: the lines to launcher.log and the window, the status, and the
// statistics' file. The file, the window and the disk then never slow the loop (and with it a
// core that floods its output) beyond the queue's bound, which counts jobs and bytes, so that a
// slow window holds the loop instead of growing the launcher's memory.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "main/file_helpers.hpp"
#include "process/process_events.hpp"
#include "process/session_stats.hpp"
#include "process/stats.hpp"

namespace velmo {

class ReportWriter {
 public:
  struct Bounds {
    std::size_t jobs = 64;
    std::size_t bytes = 4 << 20;  // an empty queue still takes one larger job
  };

  // Takes the report's log until `finish`; the statistics' folder and file seam come from the
  // session, which keeps its own record.
  ReportWriter(OperationReport& report, const SessionStats& stats, Bounds bounds);
  ReportWriter(OperationReport& report, const SessionStats& stats)
      : ReportWriter(report, stats, Bounds{}) {}
  ~ReportWriter() { finish(); }
  ReportWriter(const ReportWriter&) = delete;
  ReportWriter& operator=(const ReportWriter&) = delete;

  // Waits while the queue is full.
  void log(std::vector<LogLine> lines);
  void status(const ProcessStatus& snapshot);
  // The statistics' latest state, written and announced once for however many changes come
  // before the writer gets to it. Nothing for a session without statistics.
  void stats(const Stats& latest);

  // Every job done, the thread ended, the log handed back.
  void finish();

 private:
  void push(std::function<void()> job, std::size_t bytes);
  void run();
  void write_stats(const Stats& s);

  OperationReport& report_;
  OperationReport out_;  // the log and the window, owned by the writer while the run lasts
  bool keeps_stats_;
  std::filesystem::path stats_folder_;
  ReplaceOps replace_ops_;
  const Bounds bounds_;

  std::mutex mutex_;
  std::condition_variable ready_, room_;
  std::deque<std::pair<std::function<void()>, std::size_t>> jobs_;
  std::size_t queued_bytes_ = 0;
  std::optional<Stats> latest_stats_;  // set while a statistics job waits in the queue
  bool stopping_ = false;
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace velmo
