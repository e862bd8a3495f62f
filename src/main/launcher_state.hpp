// The one piece of shared application state. Copies share every lock and flag: a copy moved
// into a background task takes and sees the very cells the registered instance holds.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include "main/error.hpp"
#include "main/locks.hpp"
#include "main/process_slot.hpp"

namespace velmo {

struct BenchmarkFlags {
  std::atomic<std::uint8_t> running{0};  // set while a benchmark run works
  std::atomic<std::uint8_t> stop{0};     // a request to stop the running benchmark
  // Set from just before the tool starts until its process group has been ended, so that a
  // window closing can wait for the group to go before the launcher exits.
  mutable std::atomic<std::uint8_t> tool_alive{0};
};

struct Launcher {
  std::filesystem::path data_folder;
  // Marks a long operation being started or running; never waited for by any taker but the cache
  // clearing, so two long operations never wait for each other.
  std::shared_ptr<OperationLock> operation_lock = std::make_shared<OperationLock>();
  // Serialises reads and writes of the configuration, the core's settings and the saves.
  std::shared_ptr<PoisonMutex> settings_lock = std::make_shared<PoisonMutex>();
  std::shared_ptr<ProcessSlotCell> process = std::make_shared<ProcessSlotCell>();
  std::shared_ptr<BenchmarkFlags> benchmark = std::make_shared<BenchmarkFlags>();
  std::shared_ptr<std::atomic<bool>> game_files_running = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> game_files_cancel = std::make_shared<std::atomic<bool>>(false);

  static Launcher create(std::filesystem::path data_folder) {
    Launcher l;
    l.data_folder = std::move(data_folder);
    return l;
  }
};

// The refusal of an operation that finds another one holding the operation lock: what that one
// is, and what to do.
constexpr std::string_view busy_text(Operation holder) {
  switch (holder) {
    case Operation::mods: return "A mod is being installed or removed: wait until it ends, then try again.";
    case Operation::runtimes: return "A runtime is being installed or removed: wait until it ends, then try again.";
    case Operation::benchmark: return "A benchmark is running: wait until it ends or stop it, then try again.";
    case Operation::update: return "An update of Velmo is being installed: wait until it ends.";
    case Operation::self_install: return "Velmo is being installed: wait until it ends, then try again.";
    case Operation::game_files_check:
      return "The game files are being checked: wait until the check ends, or cancel it in PC Setup.";
    case Operation::game_start: return "The game is being started: wait a moment, then try again.";
    case Operation::shader_cache: return "The shader cache is being cleared: wait until it ends, then try again.";
    case Operation::none: break;
  }
  return "Another operation is in progress: wait until it ends, then try again.";
}

// The operation lock for `who`, never waited for; refused with the holder's sentence.
inline Result<OperationLock::Guard> take_operation_lock(const Launcher& state, Operation who) {
  auto guard = state.operation_lock->try_take(who);
  if (!guard) return fail(std::string(busy_text(guard.error())));
  return std::move(*guard);
}

}  // namespace velmo
