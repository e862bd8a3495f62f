// How a core operation ended, told to the player: the final message with the exit code, what
// most likely happened and what to try, and the failure fields of the last status.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "main/error.hpp"
#include "main/process_slot.hpp"
#include "process/pipeline_lines.hpp"
#include "process/process_events.hpp"

namespace velmo {

// What one supervised run of the core gives back.
struct RunOutcome {
  std::vector<std::string> fatal_lines;  // "unhandled exception" and up to three "title said:"
  std::vector<std::string> mods;         // up to five names, then "…"
  std::optional<std::string> panic;      // from "panicked at " on
  std::uint32_t exit_code = 0;
  bool unknown_subcommand = false;
  bool compatibility = false;  // the compatibility rerun of a shaders operation
};

inline constexpr std::uint32_t kExitAccessViolation = 0xC0000005u;
inline constexpr std::uint32_t kExitDeviceRemoved = 0x887A0005u;
inline constexpr std::uint32_t kExitDeviceHung = 0x887A0006u;
inline constexpr std::uint32_t kExitCppException = 0xE06D7363u;
inline constexpr std::uint32_t kExitFailFast = 0xC0000409u;
inline constexpr std::uint32_t kExitBreakpoint = 0x80000003u;
inline constexpr std::uint32_t kExitUnsupportedGpu = 78;

// The first n characters (code points) of a UTF-8 text.
std::string take_chars(std::string_view text, std::size_t n);
// "0x" and eight lower-case hexadecimal digits.
std::string hex_code(std::uint32_t code);
CrashReason crash_reason_for(std::uint32_t exit_code);

// The game's crashes.log beside the saves (or the core), when it was written in the last two
// minutes: its last 24 lines, joined by LF; otherwise empty.
std::string crash_log_tail(std::string_view data_dir, const std::filesystem::path& core_folder,
                           std::chrono::system_clock::time_point now);

// Every search of the diagnosis runs over the crash log's tail and the core's fatal lines.
std::string evidence_text(std::string_view crash_tail, const std::vector<std::string>& fatal_lines);
// The message for an exit code once a panic has been ruled out.
std::string message_for_exit(Kind kind, std::uint32_t exit_code, std::string_view evidence);

struct ExitContext {
  Kind kind = Kind::play;
  bool stop_requested = false;
  std::optional<PrecompileEnd> precompile_end;
  std::filesystem::path core_folder;
  std::string data_dir;  // Paths.dataDir as configured
  std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

// The final message; sets failed, reason and mods of the status. Never fails.
std::string diagnose_exit(const ExitContext& context, Result<RunOutcome> result,
                          ProcessStatus& status);

}  // namespace velmo
