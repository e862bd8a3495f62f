// The running core operation: at most one at a time, shared by every command and the window.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "main/error.hpp"
#include "main/locks.hpp"
#include "platform/process.hpp"

namespace velmo {

// What a core operation does.
enum class Kind : std::uint8_t { play = 0, shaders = 1, profile = 2 };
inline constexpr std::uint8_t kIdle = 255;

std::string_view kind_json(Kind k);   // "play", "shaders", "profile"
std::string_view kind_label(Kind k);  // "Play", "Prepare Shaders", "NVIDIA Shader Profile"
std::optional<Kind> kind_from_json(std::string_view text);

struct ProcessSlot {
  // The running core; its output pipes belong to the output pumps, not to the slot.
  std::unique_ptr<platform::Child> child;
  bool stop = false;
  std::uint8_t kind = kIdle;

  bool idle() const { return kind == kIdle; }
};

// The slot and its mutex. Every access takes the mutex with a blocking lock; a poisoned mutex
// is an internal error for every taker.
class ProcessSlotCell {
 public:
  // Runs fn(slot) under the mutex.
  template <class F>
  auto with(F&& fn) -> Result<std::invoke_result_t<F, ProcessSlot&>> {
    bool poisoned = false;
    auto guard = mutex_.lock(poisoned);
    if (poisoned) return fail(poisoned_text());
    if constexpr (std::is_void_v<std::invoke_result_t<F, ProcessSlot&>>) {
      fn(slot_);
      return {};
    } else {
      return fn(slot_);
    }
  }

  static std::string poisoned_text();

 private:
  PoisonMutex mutex_;
  ProcessSlot slot_;
};

// True from the moment a start marks the slot until the operation's final status was sent.
// A poisoned slot answers true: nothing may touch the core's folders while its state is unknown.
bool operation_running(ProcessSlotCell& cell);
// Asks the running operation to stop and ends the core when it still runs.
Status stop_operation(ProcessSlotCell& cell);

}  // namespace velmo
