#include "main/bridge.hpp"

#include <exception>

#include <fmt/format.h>

#include "main/args.hpp"

namespace velmo {

std::string command_not_found_text(std::string_view name) {
  return fmt::format("Command {} not found", name);
}

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view cause) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, command, cause);
}

std::string missing_key_text(std::string_view command, std::string_view key) {
  return fmt::format("command {} missing required key {}", command, key);
}

std::string reply_envelope(const Reply& answer) {
  auto failure = [](const std::string& text) {
    Json envelope{{"ok", false}, {"error", text}};
    return envelope.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  if (!answer) return failure(answer.error());
  Json envelope{{"ok", true}, {"value", *answer}};
  try {
    return envelope.dump();
  } catch (const Json::exception& e) {
    return failure(e.what());
  }
}

// ---- BlockingPool

BlockingPool::~BlockingPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

void BlockingPool::run(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  ++busy_;
  // Every job gets a thread at once: a body that waits for another must never starve it.
  if (waiting_ < jobs_.size()) {
    threads_.emplace_back([this] { worker(); });
  } else {
    wake_.notify_one();
  }
}

void BlockingPool::worker() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++waiting_;
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --waiting_;
    if (jobs_.empty()) return;  // stopping
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
    if (--busy_ == 0) idle_.notify_all();
  }
}

void BlockingPool::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return busy_ == 0; });
}

// ---- SerialThread

SerialThread::SerialThread() {
  thread_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      busy_ = true;
      lock.unlock();
      job();
      lock.lock();
      busy_ = false;
      if (jobs_.empty()) idle_.notify_all();
    }
  });
}

SerialThread::~SerialThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void SerialThread::run(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialThread::wait_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

// ---- Bridge

// A body that throws is answered as a failure; the window never goes down with it.
Reply run_guarded(const CommandSpec& spec, const Invocation& call) {
  try {
    return spec.handler(call);
  } catch (const std::exception& e) {
    return std::unexpected(fmt::format("The command {} failed unexpectedly: {}", spec.name, e.what()));
  } catch (...) {
    return std::unexpected(fmt::format("The command {} failed unexpectedly", spec.name));
  }
}

Bridge::Bridge(Launcher state, App app) : state_(std::move(state)), app_(std::move(app)) {}

Bridge::~Bridge() {
  commands_.wait_idle();
  pool_.wait_idle();
}

bool Bridge::dispatch(std::string name, Json args, platform::NativeWindow window, ReplyFn reply) {
  const CommandSpec* spec = find_command(name);
  if (spec == nullptr) return false;
  auto job = [this, spec, args = std::move(args), window, reply = std::move(reply)](Launcher& state) {
    Invocation call{spec->name, args, state, app_, window};
    reply(run_guarded(*spec, call));
  };
  if (spec->mode == Mode::sync) {
    commands_.run([this, job = std::move(job)]() mutable { job(state_); });
  } else {
    // Each asynchronous call works on its own copy of the state, sharing every lock and flag.
    pool_.run([this, job = std::move(job)]() mutable {
      Launcher copy = state_;
      job(copy);
    });
  }
  return true;
}

void Bridge::wait_idle() {
  commands_.wait_idle();
  pool_.wait_idle();
}

}  // namespace velmo
