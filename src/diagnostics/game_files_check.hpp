// The full check of the game's files: the size and the SHA-256 of every file the manifest
// lists, with progress for the page, a cancel noticed within one block, and a short report in
// the logs folder that the support summary quotes and the log archive carries.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/error.hpp"
#include "main/events.hpp"
#include "process/clock.hpp"
#include "settings/game_files.hpp"

namespace velmo::diagnostics {

using Json = nlohmann::ordered_json;

inline constexpr std::string_view kGameFilesProgressEvent = "gamefiles-progress";
inline constexpr std::string_view kGameFilesReport = "game-files-check.txt";
inline constexpr std::chrono::milliseconds kProgressSpacing{200};

// The refusal while the manifest lacks a size or a digest: comparing nothing is no check.
inline constexpr std::string_view kManifestIncompleteText =
    "This build cannot check every game file yet: its list of the game's files lacks sizes or "
    "SHA-256 digests, and the check needs a list made from the game package.";

enum class GameFilesState { ok, bad, cancelled, no_folder };

struct GameFilesResult {
  GameFilesState state = GameFilesState::ok;
  std::uint64_t total = 0;
  std::vector<GameFileProblem> problems;
  std::uint64_t bytes = 0;
  double seconds = 0;
  std::uint64_t checked_at = 0;  // Unix seconds
};

struct GameFilesProgress {
  std::uint64_t done_files = 0, total_files = 0, done_bytes = 0, total_bytes = 0;
  std::string file;
};

// The file's digest read block by block (see sha256_file_cancellable); tests bring one that
// fails where they want an unreadable file.
using FileHasher = std::function<Result<std::optional<std::string>>(
    const std::filesystem::path&, const std::atomic<bool>& cancel,
    const std::function<void(std::uint64_t)>& on_block)>;

struct CheckSeams {
  Clock clock = Clock::system();
  FileHasher hash;  // empty: the real one
  std::size_t workers = 0;  // files read at once; 0: one for each core, at most 16
};

// Whether every entry has the size and the digest the full check compares against.
bool manifest_is_complete(const GameFiles& entries);

// `timer` is the instant of the last event (or of the task's start), read and moved on here.
GameFilesResult check_game_files_full(std::string_view game_dir, const GameFiles& entries,
                                      const std::atomic<bool>& cancel,
                                      std::chrono::steady_clock::time_point& timer, const App& app,
                                      const CheckSeams& seams = {});

// "{:04}-{:02}-{:02} {:02}:{:02} UTC" of Unix seconds.
std::string utc_minute_text(std::uint64_t unix_seconds);
std::string write_game_files_report(const GameFilesResult& result);

Json game_files_result_to_json(const GameFilesResult& result);
Json game_file_problem_to_json(const GameFileProblem& problem);
Json game_files_progress_to_json(const GameFilesProgress& progress);

}  // namespace velmo::diagnostics
