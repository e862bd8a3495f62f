// A mutex that remembers when a holder failed while holding it, so that later takers can tell
// the state it guards may be half-changed. A holder that leaves by returning an error releases
// it clean; only a holder unwinding through an exception poisons it.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <expected>
#include <mutex>
#include <optional>

namespace velmo {

class PoisonMutex {
 public:
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& o) noexcept : m_(o.m_), exceptions_(o.exceptions_) { o.m_ = nullptr; }
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        release();
        m_ = o.m_;
        exceptions_ = o.exceptions_;
        o.m_ = nullptr;
      }
      return *this;
    }
    ~Guard() { release(); }
    explicit operator bool() const { return m_ != nullptr; }

   private:
    friend class PoisonMutex;
    explicit Guard(PoisonMutex* m) : m_(m), exceptions_(std::uncaught_exceptions()) {}
    void release() {
      if (!m_) return;
      if (std::uncaught_exceptions() > exceptions_) m_->poisoned_.store(true);
      m_->mutex_.unlock();
      m_ = nullptr;
    }
    PoisonMutex* m_ = nullptr;
    int exceptions_ = 0;
  };

  // Waits for the mutex. `poisoned` tells whether an earlier holder failed while holding it.
  Guard lock(bool& poisoned) {
    mutex_.lock();
    poisoned = poisoned_.load();
    return Guard(this);
  }
  // Never waits: nothing when the mutex is held by someone else or poisoned.
  std::optional<Guard> try_lock() {
    if (!mutex_.try_lock()) return std::nullopt;
    if (poisoned_.load()) {
      mutex_.unlock();
      return std::nullopt;
    }
    return Guard(this);
  }
  enum class Refused { held, poisoned };
  // Never waits, like try_lock, but a poisoned mutex is cleared on the way: this taker is still
  // refused, and the next one finds it clean.
  std::expected<Guard, Refused> try_lock_clearing_poison() {
    if (!mutex_.try_lock()) return std::unexpected(Refused::held);
    if (poisoned_.exchange(false)) {
      mutex_.unlock();
      return std::unexpected(Refused::poisoned);
    }
    return Guard(this);
  }
  bool poisoned() const { return poisoned_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
};

// The long operations that take the operation lock, so that a refusal can name the holder.
enum class Operation : std::uint8_t {
  none,
  mods,
  runtimes,
  benchmark,
  update,
  self_install,
  game_files_check,
  game_start,
  shader_cache,
};

// Marks one long operation at a time and remembers which one holds it. It guards no state of
// its own (what a job half-changed on disk is mended by that job's recovery), so a mark left by
// a holder that unwound through an exception is cleared by the next taker, which goes on.
class OperationLock {
 public:
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& o) noexcept : inner_(std::move(o.inner_)), owner_(o.owner_) { o.owner_ = nullptr; }
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        release();
        inner_ = std::move(o.inner_);
        owner_ = o.owner_;
        o.owner_ = nullptr;
      }
      return *this;
    }
    ~Guard() { release(); }
    explicit operator bool() const { return owner_ != nullptr; }

   private:
    friend class OperationLock;
    Guard(PoisonMutex::Guard inner, OperationLock* owner) : inner_(std::move(inner)), owner_(owner) {}
    void release() {
      if (!owner_) return;
      owner_->holder_.store(Operation::none);
      owner_ = nullptr;
      inner_ = PoisonMutex::Guard();
    }
    PoisonMutex::Guard inner_;
    OperationLock* owner_ = nullptr;
  };

  // Never waits: the holder when another operation has it (none if it ended a moment ago).
  std::expected<Guard, Operation> try_take(Operation who) {
    auto guard = mutex_.try_lock_clearing_poison();
    if (!guard && guard.error() == PoisonMutex::Refused::poisoned) guard = mutex_.try_lock_clearing_poison();
    if (!guard) return std::unexpected(holder_.load());
    holder_.store(who);
    return Guard(std::move(*guard), this);
  }
  // Waits for the holder to end.
  Guard take_waiting(Operation who) {
    bool poisoned = false;
    auto guard = mutex_.lock(poisoned);
    holder_.store(who);
    return Guard(std::move(guard), this);
  }
  Operation holder() const { return holder_.load(); }

 private:
  PoisonMutex mutex_;
  std::atomic<Operation> holder_{Operation::none};
};

}  // namespace velmo
