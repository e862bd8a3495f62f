/*
 * Turns an operation's status and log lines into what the window and launcher.log receive. Status
 * changes go through set_status_message, which sends the whole status as JSON; lines go through
 * emit_process_log, which writes them to the log before sending them. LauncherLog hides the file
 * behind two callables, so a test or another sink can stand in for it. Text is checked for valid
 * UTF-8 on both ways out, and a failed send is swallowed.
 */
#include "process/process_events.hpp"

#include <cerrno>
#include <fstream>
#include <memory>
#include <system_error>

#include "main/text.hpp"

namespace velmo {
namespace fs = std::filesystem;

// The switch has no default, so a compiler can warn when a new reason lacks its name; the last
// return covers a value outside the enum.
std::string_view crash_reason_json(CrashReason r) {
  switch (r) {
    case CrashReason::access_violation: return "access_violation";
    case CrashReason::device_lost: return "device_lost";
    case CrashReason::cpp_exception: return "cpp_exception";
    case CrashReason::fail_fast: return "fail_fast";
    case CrashReason::unsupported_gpu: return "unsupported_gpu";
    case CrashReason::internal_error: return "internal_error";
    case CrashReason::other: return "other";
  }
  return "other";
}

std::string_view log_source_text(LogSource s) {
  switch (s) {
    case LogSource::launcher: return "launcher";
    case LogSource::out: return "stdout";
    case LogSource::err: return "stderr";
  }
  return "launcher";
}

namespace {

// An absent number is sent as null, so the page can tell it from 0.
nlohmann::ordered_json optional_number(const std::optional<std::uint64_t>& v) {
  return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json(nullptr);
}

}  // namespace

// The ordered JSON type keeps the keys in the order written here.
nlohmann::ordered_json process_status_json(const ProcessStatus& s) {
  nlohmann::ordered_json mods = nlohmann::ordered_json::array();
  // The core's own texts may hold any bytes; the page only takes UTF-8.
  for (const auto& m : s.mods) mods.push_back(to_valid_utf8(m));
  return {
      {"kind", kind_json(s.kind)},
      {"active", s.active},
      {"message", to_valid_utf8(s.message)},
      {"done", optional_number(s.done)},
      {"total", optional_number(s.total)},
      {"failed", s.failed},
      {"diagnostic", s.diagnostic},
      {"reason", s.reason ? nlohmann::ordered_json(crash_reason_json(*s.reason)) : nlohmann::ordered_json(nullptr)},
      {"playedSecs", optional_number(s.playedSecs)},
      {"mods", std::move(mods)},
  };
}

namespace {

// The core's lines arrive already repaired; only a text that is not valid is copied to mend it.
void append_valid(std::string& out, std::string_view text) {
  if (is_valid_utf8(text)) {
    out.append(text);
  } else {
    out.append(to_valid_utf8(text));
  }
}

void append_log_line(std::string& out, const LogLine& line) {
  out += '[';
  out.append(log_source_text(line.source));
  out += "] ";
  append_valid(out, line.text);
  out += '\n';
}

}  // namespace

void append_log_lines_json(std::string& out, std::span<const LogLine> lines) {
  out += '[';
  for (const auto& l : lines) {
    // Comparing addresses finds the first element, so a comma precedes each line but that one; an
    // empty batch gives "[]".
    if (&l != lines.data()) out += ',';
    out += R"({"source":")";
    // The source names are fixed plain words and need no escaping, unlike the text.
    out.append(log_source_text(l.source));
    out += R"(","text":)";
    if (is_valid_utf8(l.text)) {
      append_json_string(out, l.text);
    } else {
      append_json_string(out, to_valid_utf8(l.text));
    }
    out += '}';
  }
  out += ']';
}

std::string launcher_log_line(const LogLine& line) {
  std::string out;
  append_log_line(out, line);
  return out;
}

Result<LauncherLog> LauncherLog::open(const fs::path& file) {
  // Cleared first so that an error left by an earlier call is not taken for this one's.
  errno = 0;
  // Shared because std::function needs a callable that can be copied and a stream cannot be. The
  // file stays open until the last copy of both callables is gone.
  auto out = std::make_shared<std::ofstream>(file, std::ios::binary | std::ios::app);
  if (!out->is_open()) {
    // A stream need not set errno when it fails to open, so a general I/O error stands in.
    if (errno == 0) return fail(Error::from(std::make_error_code(std::errc::io_error)));
    return fail(Error::last_os_error());
  }
  LauncherLog log;
  log.write_ = [out](std::string_view text) {
    out->write(text.data(), static_cast<std::streamsize>(text.size()));
    if (out->good()) return true;
    // A stream in a failed state refuses further writes; clearing it lets the next batch be tried.
    out->clear();
    return false;
  };
  log.flush_ = [out] {
    out->flush();
    out->clear();
  };
  return log;
}

// Leaves flush_ empty, so append skips that step and the writer alone decides when its text is
// stored.
LauncherLog LauncherLog::with_writer(Writer writer) {
  LauncherLog log;
  log.write_ = std::move(writer);
  return log;
}

void LauncherLog::append(std::span<const LogLine> lines) {
  // A default-constructed log has no writer and drops its lines.
  if (!write_) return;
  // One write for the batch, through a buffer that keeps its room from batch to batch.
  buffer_.clear();
  for (const auto& l : lines) append_log_line(buffer_, l);
  write_(buffer_);
  if (flush_) flush_();
}

Result<LauncherLog> open_launcher_log(const fs::path& data_folder) {
  fs::path logs = data_folder / kLogsFolderName;
  std::error_code ec;
  // A folder that already exists is not an error here.
  fs::create_directories(logs, ec);
  if (ec) return fail(Error::from(ec));
  return LauncherLog::open(logs / kLauncherLogName);
}

// Opens the file for this one line and closes it again on return.
void log_launcher_line(const fs::path& data_folder, std::string text) {
  auto log = open_launcher_log(data_folder);
  if (!log) return;
  LogLine line{LogSource::launcher, std::move(text)};
  log->append(std::span(&line, 1));
}

void set_status_message(OperationReport& report, std::string message) {
  // Stored before the send, so the message stays in the report even if sending fails.
  report.status.message = std::move(message);
  try {
    report.app.emit(kProcessStatusEvent, process_status_json(report.status));
  } catch (...) {
    // A failed send never changes the course of the operation.
  }
}

void log_launcher_line(OperationReport& report, std::string text) {
  LogLine line{LogSource::launcher, std::move(text)};
  emit_process_log(report, std::span<const LogLine>(&line, 1));
}

void emit_process_log(OperationReport& report, std::span<const LogLine> lines) {
  // The log comes first, so lines the window does not receive are still in the file.
  report.log.append(lines);
  try {
    // Written as text into room kept from batch to batch: a flood of lines builds no values.
    thread_local std::string payload;
    payload.clear();
    append_log_lines_json(payload, lines);
    report.app.emit_json(kProcessLogEvent, payload);
  } catch (...) {
  }
}

}  // namespace velmo
