// One core operation from its first launcher line to its final status, on a thread of its own:
// the steps of its kind, each supervised run of the core with its two output pumps, the progress
// and output streamed to the window, the exit explained, the slot made idle again.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/error.hpp"
#include "main/process_slot.hpp"
#include "process/clock.hpp"
#include "process/core_command.hpp"
#include "process/exit_diagnosis.hpp"
#include "process/gpu_preference.hpp"
#include "process/pipeline_lines.hpp"
#include "process/process_events.hpp"
#include "process/session_stats.hpp"
#include "process/shader_state.hpp"
#include "settings/config.hpp"

namespace velmo {

// One line of the core's output and the stream it came from.
struct TaggedLine {
  LogSource source = LogSource::out;
  std::string text;
};

// The pumps' channel to the supervision loop. Bounded, so that a core flooding its output holds
// only so much of it in the launcher; a full channel makes the pumps wait, and the loop empties
// it at its own pace, so the core waits on its pipe only that long.
class OutputChannel {
 public:
  explicit OutputChannel(std::size_t max_lines = 16384, std::size_t max_bytes = 8 << 20)
      : max_lines_(max_lines), max_bytes_(max_bytes) {}

  // One sender per pump; the channel is disconnected once every sender is gone.
  void add_sender();
  void drop_sender();
  // Waits while the channel is full. False when the receiver is gone.
  bool send(std::vector<TaggedLine> lines);

  // Waits up to `wait` for a first line, then takes what is waiting, at most `max` in all.
  // Sets `disconnected` when every sender is gone and nothing is left.
  std::vector<TaggedLine> receive(std::chrono::milliseconds wait, std::size_t max,
                                  bool& disconnected);
  // A pump tells when it waits on its pipe, which is then empty.
  void reading(bool waits);
  // Whether a pump has waited on a full channel since the last ask, or is doing anything now
  // but waiting on its empty pipe: output the core wrote may still be on its way.
  bool take_pumps_busy();
  // Refuses further lines; those already sent can still be received.
  void seal();
  void close_receiver();

 private:
  std::mutex mutex_;
  std::condition_variable readable_, writable_;
  std::deque<TaggedLine> lines_;
  std::size_t bytes_ = 0;
  std::size_t senders_ = 0;
  std::size_t waiting_ = 0;  // senders held by a full channel
  std::size_t reading_ = 0;  // senders waiting on their pipe
  bool held_ = false;
  bool sealed_ = false;
  bool receiver_gone_ = false;
  const std::size_t max_lines_, max_bytes_;
};

// Reads one output stream line by line into the channel until it ends; a failed read is sent
// as a line of that stream. Drops its sender when it stops.
void pump_output_lines(platform::PipeReader pipe, LogSource tag,
                       std::shared_ptr<OutputChannel> channel);

struct ProgressLine {
  std::string step;  // "shaders" or "pipelines"
  std::uint64_t done = 0, total = 0, n = 0;
};
// "@progress <step> <done> <total> <n>", done limited to total.
std::optional<ProgressLine> parse_progress_line(std::string_view line);

// Everything one operation owns while it runs; it belongs to the session thread alone.
struct GameSession {
  OperationReport report;  // status, window, launcher.log
  SessionStats stats;
  PipelineState pipeline;  // play or not: stats.is_play
};

// What the session thread is handed beside the session.
struct SessionPlan {
  Config config;
  CoreCommand command;  // with the play arguments already added
  std::filesystem::path core_folder;
  std::filesystem::path logs_folder;
  std::optional<std::string> game_files_note;  // play only
  std::shared_ptr<ProcessSlotCell> slot;
  bool diagnostic = false;
  Kind kind = Kind::play;
};

struct SessionTiming {
  std::chrono::milliseconds tick{60};    // the longest wait for output in one tick
  std::size_t batch = 256;               // lines handled per tick at most
  // How long a pipe may stay open once the core has ended and the pumps have read all they
  // could (a descendant holding it); the lines already read are handled whatever it takes.
  std::chrono::milliseconds drain{1000};
};

// What a session reaches outside the launcher, so that tests can stand in for it.
struct SessionHooks {
  Clock clock = Clock::system();
  HardwareProbe probe = probe_hardware;
  std::function<bool(const std::filesystem::path&)> ensure_gpu_preference =
      velmo::ensure_gpu_preference;
  std::chrono::milliseconds nv_check_limit = std::chrono::seconds(20);
  std::function<Status(const std::filesystem::path&)> show_logs_folder;  // empty: the desktop's
  SessionTiming timing;
  // Starts the session thread; false when it could not be created.
  std::function<bool(std::function<void()>)> start_thread;  // empty: a detached thread
};

// The session thread's body.
void run_game_session(GameSession session, SessionPlan plan, const SessionHooks& hooks);

Result<RunOutcome> run_operation(SessionPlan& plan, GameSession& session, const SessionHooks& hooks);
Result<RunOutcome> supervise_core_process(ProcessSlotCell& slot, const CoreCommand& command,
                                          GameSession& session, const SessionHooks& hooks);

// Hands the work to a new detached thread; false when the system refused one.
bool start_detached(std::function<void()> work);

}  // namespace velmo
