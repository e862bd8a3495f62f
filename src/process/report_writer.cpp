/*
 * Moves an operation's log writes, status messages and statistics saves onto one worker thread, so
 * the thread reading output seldom waits for disk or window. Jobs pass through one bounded queue
 * and run in the order pushed. finish must be called to drain the queue and give the log back to
 * the report.
 */
#include "process/report_writer.hpp"

#include <system_error>

namespace velmo {

namespace {
// What a job holds beside its texts, roughly: enough that many tiny jobs count too.
constexpr std::size_t kJobBytes = 256;
constexpr std::size_t kLineBytes = 64;
}  // namespace

ReportWriter::ReportWriter(OperationReport& report, const SessionStats& stats, Bounds bounds)
    : report_(report),
      keeps_stats_(stats.stats.has_value()),
      stats_folder_(stats.data_folder),
      replace_ops_(stats.replace_ops),
      bounds_(bounds) {
  out_.app = report.app;
  // From here until finish the log belongs to the writer; the report's own must not be used.
  out_.log = std::move(report.log);
  out_.status = report.status;
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // Without a thread every job runs on the caller's.
  }
}

void ReportWriter::log(std::vector<LogLine> lines) {
  std::size_t bytes = kJobBytes;
  for (const auto& l : lines) bytes += kLineBytes + l.text.size();
  push([this, lines = std::move(lines)] { emit_process_log(out_, lines); }, bytes);
}

void ReportWriter::status(const ProcessStatus& snapshot) {
  push(
      [this, snapshot] {
        out_.status = snapshot;
        set_status_message(out_, snapshot.message);
      },
      kJobBytes + snapshot.message.size());
}

void ReportWriter::stats(const Stats& latest) {
  if (!keeps_stats_) return;
  // Without a worker there is nothing to merge with, so it is written at once.
  if (!thread_.joinable()) {
    write_stats(latest);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    const bool queued = latest_stats_.has_value();
    latest_stats_ = latest;
    // The job already queued will pick up this newer value, so a burst of changes costs one write.
    if (queued) return;
  }
  // Pushed after the lock is released, since push takes the same mutex.
  push(
      [this] {
        Stats s;
        {
          std::lock_guard lock(mutex_);
          s = std::move(*latest_stats_);
          latest_stats_.reset();
        }
        write_stats(s);
      },
      2 * kJobBytes);
}

void ReportWriter::write_stats(const Stats& s) {
  write_and_announce_stats(stats_folder_, s, out_.app, replace_ops_);
}

void ReportWriter::finish() {
  if (finished_) return;
  finished_ = true;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    ready_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  report_.log = std::move(out_.log);
}

void ReportWriter::push(std::function<void()> job, std::size_t bytes) {
  if (!thread_.joinable()) {
    job();
    return;
  }
  std::unique_lock lock(mutex_);
  room_.wait(lock, [&] {
    // An empty queue takes a job of any size; otherwise one above the byte bound would wait
    // forever.
    return jobs_.empty() ||
           (jobs_.size() < bounds_.jobs && queued_bytes_ + bytes <= bounds_.bytes);
  });
  queued_bytes_ += bytes;
  jobs_.emplace_back(std::move(job), bytes);
  ready_.notify_one();
}

void ReportWriter::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
      // Reached only when stopping, so queued jobs are finished first.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front().first);
      queued_bytes_ -= jobs_.front().second;
      jobs_.pop_front();
      room_.notify_one();
    }
    // Runs unlocked, so callers can queue more meanwhile.
    job();
  }
}

}  // namespace velmo
