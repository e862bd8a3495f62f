// What a core operation tells the window: its whole status after each visible change, and its
// output lines in batches, each line also appended to launcher.log in the data folder's logs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "main/process_slot.hpp"

namespace velmo {

inline constexpr std::string_view kProcessStatusEvent = "process-status";
inline constexpr std::string_view kProcessLogEvent = "process-log";
inline constexpr std::string_view kLauncherLogName = "launcher.log";
inline constexpr std::string_view kLogsFolderName = "logs";

// Why the core failed; the exit diagnosis chooses it.
enum class CrashReason : std::uint8_t {
  access_violation,
  device_lost,
  cpp_exception,
  fail_fast,
  unsupported_gpu,
  internal_error,
  other,
};
std::string_view crash_reason_json(CrashReason r);

struct ProcessStatus {
  Kind kind = Kind::play;
  bool active = true;
  std::string message;
  std::optional<std::uint64_t> done;
  std::optional<std::uint64_t> total;
  bool failed = false;
  bool diagnostic = false;
  std::optional<CrashReason> reason;
  std::optional<std::uint64_t> playedSecs;
  std::vector<std::string> mods;
};
nlohmann::ordered_json process_status_json(const ProcessStatus& s);

enum class LogSource : std::uint8_t { launcher, out, err };
std::string_view log_source_text(LogSource s);  // "launcher", "stdout", "stderr"

struct LogLine {
  LogSource source = LogSource::launcher;
  std::string text;  // without its line end
};
// A process-log payload, [{"source", "text"}, ...], as JSON text with non-ASCII escaped.
void append_log_lines_json(std::string& out, std::span<const LogLine> lines);
// "[source] text" and a line feed; bytes that are not UTF-8 become U+FFFD.
std::string launcher_log_line(const LogLine& line);

// launcher.log, open for appending while an operation runs. Writes never fail the operation:
// a line that cannot be written is dropped and the next one is still tried.
class LauncherLog {
 public:
  // Appends the text; false when it could not be written.
  using Writer = std::function<bool(std::string_view)>;

  LauncherLog() = default;
  // Opens (creating when missing) the file for appending; the folder must exist.
  static Result<LauncherLog> open(const std::filesystem::path& file);
  static LauncherLog with_writer(Writer writer);

  // Each line, in order; the batch is in the file when this returns.
  void append(std::span<const LogLine> lines);

 private:
  Writer write_;
  std::function<void()> flush_;
  std::string buffer_;
};

// Creates the logs folder of the data folder (with its parents) and opens launcher.log in it.
// Both failures are the bare system error.
Result<LauncherLog> open_launcher_log(const std::filesystem::path& data_folder);
// Appends one "[launcher]" line there, outside any operation. Never fails: a lost line must not
// stop what it reports.
void log_launcher_line(const std::filesystem::path& data_folder, std::string text);

// The reporting side of one running operation: its status, the window and its log.
struct OperationReport {
  ProcessStatus status;
  App app;
  LauncherLog log;
};

// The message becomes the status's and the whole status is sent as process-status.
void set_status_message(OperationReport& report, std::string message);
// One line from the launcher itself, logged and sent like the core's.
void log_launcher_line(OperationReport& report, std::string text);
// Writes the lines to launcher.log, then sends them as one process-log batch.
void emit_process_log(OperationReport& report, std::span<const LogLine> lines);

}  // namespace velmo
