// What the release check, the release download, the update and the self-install share: the
// progress record and its sinks, the updater's line in launcher.log, and how failures of the
// release host are told apart and turned into the two bracketed texts the page recognises.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"

namespace velmo::updater {

// The self-install's note that another version than the one asked for is installed.
struct FallbackNote {
  std::string wanted;
  std::string latest;
};

// The payload of `update-progress` and `selfinstall-progress`.
struct InstallProgress {
  std::string stage;  // checking, source, downloading, verifying, installing, restarting, fallback
  std::string message;
  std::uint64_t bytes = 0;
  std::optional<std::uint64_t> total;
  std::optional<FallbackNote> fallback;
};

// The key `fallback` is written only when there is a note.
nlohmann::ordered_json to_json(const InstallProgress& p);

using ProgressSink = std::function<void(std::string_view stage, std::string message,
                                        std::uint64_t bytes, std::optional<std::uint64_t> total)>;

void emit_update_progress(const App& app, std::string_view stage, std::string message,
                          std::uint64_t bytes, std::optional<std::uint64_t> total);
// The update's sink: "source" notes go to launcher.log only, every other stage to the window.
ProgressSink update_progress_sink(std::filesystem::path data_folder, App app);

// Appends "[updater] <text>" to logs/launcher.log in the data folder. Never fails: a lost line
// must not stop an update.
void log_updater_line(const std::filesystem::path& data_folder, std::string_view text);

inline constexpr std::string_view kGitHubRateLimitedText =
    "[github-rate-limited] GitHub takes no more requests from this connection for now. Try "
    "again later";
inline constexpr std::string_view kGitHubUnreachableText =
    "[github-unreachable] GitHub cannot be reached. Check your connection and try again later";

bool is_rate_limited_error(const Error& e);
bool has_not_found_error(const Error& e);
// A 404 anywhere in the chain makes it no connection failure, whatever else stands there.
bool is_connection_failure(const Error& e);
// Puts the bracketed text the page recognises over a rate limit or a connection failure;
// any other error comes back unchanged.
Error map_github_error(Error e);

}  // namespace velmo::updater
