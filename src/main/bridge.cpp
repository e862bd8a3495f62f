/*
 * Takes a page message from text to reply: read_page_message checks and parses it,
 * Bridge::dispatch finds the command and hands it to a thread, and reply_envelope turns the answer
 * into JSON text. Synchronous commands run one after another on a single SerialThread against the
 * shared state, while the others go to a BlockingPool thread and a copy of the state. Both queues
 * finish what they hold before they stop, and Bridge waits for both before its members go, because
 * queued jobs point back to it.
 */
#include "main/bridge.hpp"

#include <exception>

#include <fmt/format.h>

#include "main/args.hpp"
#include "main/json_depth.hpp"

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
    // Error text may hold bytes that are not UTF-8, which a plain dump() throws on; replace swaps
    // them for U+FFFD, so a failure can be reported whatever its text.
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

// ---- The page's messages

std::expected<PageMessage, std::string> read_page_message(std::string_view text) {
  const std::string unreadable = "The launcher could not read this request";
  if (text_nests_deeper_than(text)) {
    return std::unexpected(
        fmt::format("{}: it is nested more than {} levels deep", unreadable, kMaxJsonDepth));
  }
  if (holds_nul(text)) return std::unexpected(unreadable);
  // With exceptions off, a syntax error gives a discarded value, which is_object() rejects along
  // with arrays and scalars.
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return std::unexpected(unreadable);
  auto name = message.find("name");
  if (name == message.end() || !name->is_string()) return std::unexpected(unreadable);
  PageMessage out;
  out.name = name->get<std::string>();
  if (auto kind = message.find("kind"); kind != message.end() && kind->is_string()) {
    out.kind = kind->get<std::string>();
  }
  if (auto args = message.find("args"); args != message.end()) {
    out.args = std::move(*args);
  } else {
    out.args = Json::object();
  }
  return out;
}

// ---- BlockingPool

BlockingPool::BlockingPool(std::size_t max_threads, ThreadStarter start)
    : max_threads_(max_threads), start_(std::move(start)) {
  if (!start_) {
    start_ = [](std::function<void()> body) { return std::thread(std::move(body)); };
  }
}

BlockingPool::~BlockingPool() {
  {
    // Set under the lock, or a worker could test the flag, miss the notification and then sleep
    // for good.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
}

// waiting_ counts threads that are free or still starting, and each queued job has a claim on one
// of them. With one free thread and one job not yet picked up, 1 <= 1 starts a second thread.
// Threads stay until the destructor, so max_threads_ bounds all threads created, idle ones
// included.
std::expected<void, std::string> BlockingPool::run(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  // Every job gets a thread at once: a body that waits for another must never starve it.
  if (waiting_ <= jobs_.size()) {
    if (threads_.size() >= max_threads_) {
      return std::unexpected(fmt::format("{} tasks are already running", threads_.size()));
    }
    // Room is made first so that push_back cannot throw with a started thread in hand: destroying
    // a joinable std::thread ends the process.
    threads_.reserve(threads_.size() + 1);
    try {
      threads_.push_back(start_([this] { worker(); }));
    } catch (const std::system_error& e) {
      return std::unexpected(fmt::format("the system refused a new thread ({})", e.what()));
    }
    // Free from its start, before it first takes the lock: a thread still starting is no
    // reason to start another.
    ++waiting_;
  }
  jobs_.push_back(std::move(job));
  ++busy_;
  wake_.notify_one();
  return {};
}

void BlockingPool::worker() {
  // A new thread blocks here until run() releases the lock, by which time run() has counted it in
  // waiting_.
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
    --waiting_;
    // Reached only with the queue empty, so jobs queued before the stop still run.
    if (jobs_.empty()) return;  // stopping
    auto job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    lock.lock();
    ++waiting_;
    // busy_ was raised when the job was queued, so zero means nothing is queued or running.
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
      // The job has left the queue but is not done; without busy_, wait_idle() could return while
      // it runs.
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

Bridge::Bridge(Launcher state, App app, std::size_t max_tasks, BlockingPool::ThreadStarter start)
    : state_(std::move(state)), app_(std::move(app)), pool_(max_tasks, std::move(start)) {}

Bridge::~Bridge() {
  commands_.wait_idle();
  pool_.wait_idle();
}

namespace {

// A reply that cannot be delivered (the window is gone) is dropped: it must not end the thread
// that made it.
void answer(const ReplyFn& reply, Reply r) noexcept {
  try {
    reply(std::move(r));
  } catch (...) {
  }
}

}  // namespace

// Returns false only for an unknown name, and then reply has not been called. After true the
// answer comes through reply, possibly before this returns and possibly on another thread.
bool Bridge::dispatch(std::string name, Json args, platform::NativeWindow window, ReplyFn reply) {
  const CommandSpec* spec = find_command(name);
  if (spec == nullptr) return false;
  // Held apart from the job, so that a job that could not be handed on is still answered.
  auto replier = std::make_shared<ReplyFn>(std::move(reply));
  try {
    if (nests_deeper_than(args)) {
      answer(*replier, std::unexpected(fmt::format(
                           "The command {} was refused: its arguments are nested more than {} "
                           "levels deep",
                           spec->name, kMaxJsonDepth)));
      return true;
    }
    auto job = [this, spec, args = std::move(args), window, replier](Launcher& state) {
      Invocation call{spec->name, args, state, app_, window};
      answer(*replier, run_guarded(*spec, call));
    };
    if (spec->mode == Mode::sync) {
      commands_.run([this, job = std::move(job)]() mutable { job(state_); });
      return true;
    }
    // Each asynchronous call works on its own copy of the state, sharing every lock and flag.
    auto handed = pool_.run([this, job = std::move(job)]() mutable {
      Launcher copy = state_;
      job(copy);
    });
    // A refused job was never queued, so this is the only answer the call gets.
    if (!handed) {
      answer(*replier, std::unexpected(fmt::format("The launcher could not start {} now: {}. "
                                                   "Try again in a moment.",
                                                   spec->name, handed.error())));
    }
  } catch (const std::exception& e) {
    answer(*replier, std::unexpected(fmt::format("The command {} failed unexpectedly: {}",
                                                 spec->name, e.what())));
  } catch (...) {
    answer(*replier, std::unexpected(fmt::format("The command {} failed unexpectedly", spec->name)));
  }
  return true;
}

// Must not be called from within a job: that job counts as busy until it returns, so the wait
// would never end.
void Bridge::wait_idle() {
  commands_.wait_idle();
  pool_.wait_idle();
}

}  // namespace velmo
