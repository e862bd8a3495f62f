// The log archive for support: the core's own logs (its `zip-logs` subcommand) with the
// launcher's files added, or the launcher's files alone with a sentence saying why.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "diagnostics/pc_info.hpp"
#include "main/error.hpp"
#include "process/core_command.hpp"
#include "settings/config.hpp"

namespace velmo::diagnostics {

inline constexpr std::uint64_t kLogTailBytes = 8ull * 1024 * 1024;

struct SaveLogsResult {
  std::filesystem::path path;
  std::optional<std::string> warning;
};
nlohmann::ordered_json save_logs_result_to_json(const SaveLogsResult& result);

// What the archive reads of the machine; tests bring their own.
struct LogsSeams {
  PcInfoSources sources;
  CoreEnvironment environment;
  std::function<std::uint64_t()> unix_seconds;
  // The core's own per-user folder (where its logs and archive may lie); none when unknown.
  std::optional<std::filesystem::path> core_user_folder;
  std::chrono::milliseconds core_timeout{120'000};
};
LogsSeams real_logs_seams(PcInfoSources sources);

using LogsEntry = std::pair<std::string, std::string>;  // name, bytes
// The launcher's entries, in the archive's order; `launcher/info.txt` is always first.
std::vector<LogsEntry> launcher_log_entries(const Config& config,
                                            const std::filesystem::path& data_folder,
                                            bool diagnostic, const LogsSeams& seams);

// The text of launcher.log for the archive: its last 8 MiB from the first whole line.
std::optional<std::string> launcher_log_tail(const std::filesystem::path& log);

Result<SaveLogsResult> build_logs_zip(const Config& config, const std::filesystem::path& data_folder,
                                      bool diagnostic, const LogsSeams& seams);

}  // namespace velmo::diagnostics
