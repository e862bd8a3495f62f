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
};

struct Launcher {
  std::filesystem::path data_folder;
  // Marks a long operation being started or running; try-locked by every taker but the cache
  // clearing, so two long operations never wait for each other.
  std::shared_ptr<PoisonMutex> operation_lock = std::make_shared<PoisonMutex>();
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

// The refusal of a runtime or mod job that finds the operation lock taken.
inline constexpr std::string_view kInstallationInProgress = "An installation is already in progress";

// The operation lock for a runtime or mod job, never waited for. A lock left poisoned by a job
// that failed inside is refused this once and then free again, so the player is not locked out
// until the launcher restarts.
inline Result<PoisonMutex::Guard> take_installation_lock(const Launcher& state) {
  auto guard = state.operation_lock->try_lock_clearing_poison();
  if (!guard) return fail(std::string(kInstallationInProgress));
  return std::move(*guard);
}

}  // namespace velmo
