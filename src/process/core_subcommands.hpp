// Short questions to the core whose answer is one JSON object on its standard output:
// `fg-tools --json` and `recommend`. The core runs hidden, both streams are collected on two
// threads of their own, and the runner gives up after 20 seconds.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "main/bridge.hpp"
#include "main/error.hpp"
#include "main/launcher_state.hpp"
#include "platform/process.hpp"
#include "process/core_command.hpp"
#include "settings/config.hpp"

namespace velmo {

inline constexpr std::chrono::seconds kSubcommandTimeout{20};

struct SubcommandOutput {
  std::uint32_t exit_code = 0;
  std::string out;
  std::string err;
};
struct SubcommandTimedOut {};
using SubcommandResult = std::variant<Error, SubcommandTimedOut, SubcommandOutput>;

struct SubcommandLimits {
  std::chrono::milliseconds timeout = kSubcommandTimeout;
  std::chrono::milliseconds poll = std::chrono::milliseconds(50);
};

// Starts the command with standard input from the null device and both outputs piped. After a
// time-out the core has been ended and reaped.
SubcommandResult run_core_subcommand(const CoreCommand& command, const SubcommandLimits& limits = {});

// A windowless command for the program with nothing else set.
platform::ChildSpec hidden_command(std::filesystem::path program);

// The core's frame-generation tools report, or null whatever went wrong.
Json fg_tools(const Launcher& state, const Config& config, const SubcommandLimits& limits = {});
// action "apply", "decline" or anything else for a read. A failed read answers null; a failed
// apply or decline is an error.
Result<Json> recommend(const Launcher& state, const Config& config, const std::string& action,
                       const SubcommandLimits& limits = {});

}  // namespace velmo
