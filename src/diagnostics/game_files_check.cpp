/*
 * Compares every manifest entry with the file on disk, by size first and by SHA-256 only when the
 * size fits, and renders the outcome as JSON and as a text report. Workers draw indices from one
 * atomic counter and write each problem into the slot of its entry, so the results need no
 * sorting. One mutex guards the shared progress, the event timer and the first exception. The
 * totals are read only after the helper threads have been joined.
 */
#include "diagnostics/game_files_check.hpp"

#include <algorithm>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "main/file_digest.hpp"
#include "main/text.hpp"
#include "settings/validation.hpp"

namespace velmo::diagnostics {
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

std::string_view state_text(GameFilesState s) {
  switch (s) {
    case GameFilesState::ok:
      return "ok";
    case GameFilesState::bad:
      return "bad";
    case GameFilesState::cancelled:
      return "cancelled";
    case GameFilesState::no_folder:
      return "noFolder";
  }
  // Each enumerator returns above; only a value outside the enum gets here.
  return "ok";
}

// Sends one event when the spacing has passed (or `always`), and moves the timer on.
class ProgressPacer {
 public:
  // Keeps references only, so the app, the clock and the timer must outlive the pacer.
  ProgressPacer(const App& app, const Clock& clock, SteadyClock::time_point& timer)
      : app_(app), clock_(clock), timer_(timer) {}

  // Neither the timer nor the progress is locked in here; the workers call it while they hold the
  // counting mutex.
  void maybe_send(const GameFilesProgress& p, bool always = false) {
    auto now = clock_.now();
    // With an event sent at 0 ms, a call at 150 ms sends nothing; one at 210 ms sends and moves
    // the timer there, so the next is due from 410 ms.
    if (!always && now - timer_ < kProgressSpacing) return;
    app_.emit(kGameFilesProgressEvent, game_files_progress_to_json(p));
    timer_ = now;
  }

 private:
  const App& app_;
  const Clock& clock_;
  SteadyClock::time_point& timer_;
};

}  // namespace

bool manifest_is_complete(const GameFiles& entries) {
  // Tests that the values are present, not what they are: a listed size of 0 counts as a size. An
  // empty list passes.
  return std::all_of(entries.begin(), entries.end(),
                     [](const GameFileEntry& e) { return e.size && e.sha256; });
}

GameFilesResult check_game_files_full(std::string_view game_dir, const GameFiles& entries,
                                      const std::atomic<bool>& cancel,
                                      SteadyClock::time_point& timer, const App& app,
                                      const CheckSeams& seams) {
  const auto started = seams.clock.now();
  GameFilesResult result;
  result.total = entries.size();

  const fs::path folder = utf8_path(game_dir);
  // The empty name is tested on its own, since an empty path names no folder of the game.
  if (game_dir.empty() || !is_folder_at(folder)) {
    result.state = GameFilesState::no_folder;
    return result;
  }

  GameFilesProgress progress;
  progress.total_files = entries.size();
  for (const auto& e : entries) progress.total_bytes += e.size.value_or(0);
  ProgressPacer pacer(app, seams.clock, timer);
  // The reference holds a temporary whose life is extended to the end of the function, past the
  // last worker that calls it.
  const FileHasher& hash = seams.hash ? seams.hash : FileHasher(sha256_file_cancellable);

  // Files are taken in manifest order by as many workers as there are cores (each with its own
  // 4 MiB buffer, up to a bound); their problems land in manifest order, and the progress is counted as one.
  std::vector<std::optional<GameFileProblem>> problems(entries.size());
  // Each index is handed out once, so a slot of `problems` has a single writer and needs no lock;
  // the vector must not be resized while workers run.
  std::atomic<std::size_t> next{0};
  std::atomic<bool> cancelled{false};
  std::mutex counting;
  auto check_files = [&] {
    for (;;) {
      const std::size_t i = next.fetch_add(1);
      if (i >= entries.size()) return;
      // The index just taken stays unchecked, which is why the whole run is then marked as
      // cancelled.
      if (cancel.load()) {
        cancelled = true;
        return;
      }
      const auto& entry = entries[i];
      const std::uint64_t expected = entry.size.value_or(0);
      std::uint64_t read = 0;
      {
        std::lock_guard lock(counting);
        // With several workers this is the file taken last, not necessarily the one whose bytes
        // are being counted.
        progress.file = entry.name;
      }
      auto problem = [&](std::string kind, std::optional<std::uint64_t> found = std::nullopt) {
        problems[i] = GameFileProblem{entry.name, std::move(kind), found, expected};
      };

      const fs::path path = game_file_path(folder, entry.name);
      std::error_code ec;
      // Links are followed, as reading the file follows them; only a regular file can be the one.
      auto status = fs::status(path, ec);
      std::uint64_t length = 0;
      if (!ec && fs::is_regular_file(status)) length = fs::file_size(path, ec);
      bool stopped = false;
      // A folder, a failed status and a failed size query are all reported as missing.
      if (ec || !fs::is_regular_file(status)) {
        problem("missing");
      } else if (length != expected) {
        problem("size", length);
      } else {
        // The hasher runs without the mutex, which is taken only for each block's count; otherwise
        // the workers would read one after another.
        auto digest = hash(path, cancel, [&](std::uint64_t n) {
          read += n;
          std::lock_guard lock(counting);
          progress.done_bytes += n;
          pacer.maybe_send(progress);
        });
        if (!digest) {
          problem("unreadable");
        } else if (!*digest) {
          stopped = true;  // cancelled mid-file: it counts whole, as if read, and is not finished
        } else if (**digest != entry.sha256.value_or("")) {
          problem("changed");
        }
      }
      std::lock_guard lock(counting);
      // Tops the count up to the listed size so that the bar can reach its end: for a file of 10
      // MiB that failed after 4, the remaining 6 are added, and for a missing one all 10. The min
      // keeps the unsigned subtraction from wrapping if the file grew while it was read.
      progress.done_bytes += expected - std::min(read, expected);
      if (stopped) {
        cancelled = true;
        return;
      }
      ++progress.done_files;
      // The last file sends its event whatever the spacing, so the page sees the full count.
      pacer.maybe_send(progress, progress.done_files == progress.total_files);
    }
  };
  // At most 16 at once, so the buffers stay within 64 MiB on a machine of many cores.
  constexpr std::size_t kMostWorkers = 16;
  // With no number given, 32 cores and a long list give 16 workers, 8 cores and 3 files give 3,
  // and an unknown core count (0) gives 1. An empty list still gets one worker, which returns at
  // once.
  const std::size_t workers = std::clamp<std::size_t>(
      seams.workers ? seams.workers : std::min<std::size_t>(kMostWorkers, std::max(1u, std::thread::hardware_concurrency())),
      1, std::max<std::size_t>(entries.size(), 1));
  // A worker's failure ends the check as it would on the one thread: the others stop taking
  // files, and it is raised again here once they are done.
  std::exception_ptr failed;
  auto worker = [&] {
    try {
      check_files();
    } catch (...) {
      std::lock_guard lock(counting);
      // Only the first failure is kept. The unwinding has already released any lock held in
      // `check_files`, so taking the mutex here cannot block on itself.
      if (!failed) failed = std::current_exception();
      next = entries.size();
    }
  };
  {
    // The threads join when this vector is destroyed, so the closing brace waits for them all.
    std::vector<std::jthread> helpers;
    for (std::size_t k = 1; k < workers; ++k) {
      try {
        helpers.emplace_back(worker);
      } catch (const std::system_error&) {
        break;  // fewer workers, the same check
      }
    }
    // The calling thread is a worker too, which is why the helpers are counted from 1 and the
    // check goes on even if no thread could be started.
    worker();
  }
  if (failed) std::rethrow_exception(failed);
  if (cancelled) result.state = GameFilesState::cancelled;
  for (auto& p : problems) {
    if (p) result.problems.push_back(std::move(*p));
  }

  // Cancelled outranks bad; the problems found up to then are still returned with it.
  if (result.state == GameFilesState::ok && !result.problems.empty()) {
    result.state = GameFilesState::bad;
  }
  // Counts listed sizes, so a missing file adds its full size although nothing of it was read.
  result.bytes = progress.done_bytes;
  result.seconds = std::chrono::duration<double>(seams.clock.now() - started).count();
  result.checked_at = seams.clock.unix_seconds();
  return result;
}

std::string utc_minute_text(std::uint64_t unix_seconds) {
  using namespace std::chrono;
  // For 90,061 seconds this gives day 1 and 3,661 seconds into it, printed as "1970-01-02 01:01
  // UTC"; the odd second is dropped.
  const auto days = static_cast<std::int64_t>(unix_seconds / 86'400);
  const auto in_day = unix_seconds % 86'400;
  const year_month_day date{sys_days{std::chrono::days{days}}};
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02} UTC", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     in_day / 3600, in_day % 3600 / 60);
}

std::string write_game_files_report(const GameFilesResult& r) {
  // The support summary finds its lines by the "Checked: " and "Result: " prefixes, so a change of
  // wording here must be made in `append_last_check` too.
  std::vector<std::string> lines = {
      "Full game file check (SHA-256 of every file against xbox-1.0.2.1.json)",
      "Checked: " + utc_minute_text(r.checked_at),
      "Result: " + (r.state == GameFilesState::ok
                        ? fmt::format("all {} files match", r.total)
                        : fmt::format("{} of {} files differ", r.problems.size(), r.total)),
      fmt::format("Read: {:.1f} GiB in {:.0f} s", static_cast<double>(r.bytes) / 1073741824.0,
                  r.seconds),
  };
  if (!r.problems.empty()) {
    lines.push_back("Files that differ:");
    for (auto& line : problem_lines(r.problems, false)) lines.push_back(std::move(line));
  }
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

Json game_file_problem_to_json(const GameFileProblem& p) {
  Json j;
  j["name"] = p.name;
  j["kind"] = p.kind;
  // In the full check only a "size" problem carries a found length; the other kinds give null.
  j["found"] = p.found ? Json(*p.found) : Json(nullptr);
  j["expected"] = p.expected.value_or(0);
  return j;
}

Json game_files_result_to_json(const GameFilesResult& r) {
  Json problems = Json::array();
  for (const auto& p : r.problems) problems.push_back(game_file_problem_to_json(p));
  Json j;
  j["state"] = state_text(r.state);
  j["total"] = r.total;
  j["problems"] = std::move(problems);
  j["bytes"] = r.bytes;
  j["seconds"] = r.seconds;
  j["checkedAt"] = r.checked_at;
  return j;
}

Json game_files_progress_to_json(const GameFilesProgress& p) {
  Json j;
  j["doneFiles"] = p.done_files;
  j["totalFiles"] = p.total_files;
  j["doneBytes"] = p.done_bytes;
  j["totalBytes"] = p.total_bytes;
  j["file"] = p.file;
  return j;
}

}  // namespace velmo::diagnostics
