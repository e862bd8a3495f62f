#include "updater/install_progress.hpp"

#include <fstream>
#include <system_error>

#include <fmt/format.h>

namespace velmo::updater {

nlohmann::ordered_json to_json(const InstallProgress& p) {
  nlohmann::ordered_json j;
  j["stage"] = p.stage;
  j["message"] = p.message;
  j["bytes"] = p.bytes;
  j["total"] = p.total ? nlohmann::ordered_json(*p.total) : nlohmann::ordered_json(nullptr);
  if (p.fallback) {
    j["fallback"] = {{"wanted", p.fallback->wanted}, {"latest", p.fallback->latest}};
  }
  return j;
}

void emit_update_progress(const App& app, std::string_view stage, std::string message,
                          std::uint64_t bytes, std::optional<std::uint64_t> total) {
  app.emit("update-progress",
           to_json({.stage = std::string(stage), .message = std::move(message), .bytes = bytes,
                    .total = total}));
}

ProgressSink update_progress_sink(std::filesystem::path data_folder, App app) {
  return [data_folder = std::move(data_folder), app = std::move(app)](
             std::string_view stage, std::string message, std::uint64_t bytes,
             std::optional<std::uint64_t> total) {
    if (stage == "source") {
      log_updater_line(data_folder, message);
      return;
    }
    emit_update_progress(app, stage, std::move(message), bytes, total);
  };
}

void log_updater_line(const std::filesystem::path& data_folder, std::string_view text) {
  std::error_code ec;
  std::filesystem::create_directories(data_folder / "logs", ec);
  std::ofstream log(data_folder / "logs" / "launcher.log", std::ios::app | std::ios::binary);
  if (!log) return;
  log << fmt::format("[updater] {}\n", text);
}

bool is_rate_limited_error(const Error& e) { return e.find<RateLimited>() != nullptr; }

bool has_not_found_error(const Error& e) { return e.find<NotFound>() != nullptr; }

bool is_connection_failure(const Error& e) {
  if (has_not_found_error(e)) return false;
  return e.find<Unreachable>() != nullptr || e.find_os_code().has_value();
}

Error map_github_error(Error e) {
  if (is_rate_limited_error(e)) return std::move(e).context(std::string(kGitHubRateLimitedText));
  if (is_connection_failure(e)) return std::move(e).context(std::string(kGitHubUnreachableText));
  return e;
}

}  // namespace velmo::updater
