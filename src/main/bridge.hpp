// The command bridge: the page's 43 commands, routed by name to their bodies. Synchronous
// commands run one at a time, in arrival order, on a command thread of their own (never on the
// window's thread, so a slow body never freezes the window); asynchronous ones each run on the
// blocking pool. The reply function is called exactly once per routed call, from either.
#pragma once

#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/events.hpp"
#include "main/launcher_state.hpp"
#include "platform/window.hpp"

namespace velmo {

using Json = nlohmann::ordered_json;  // answers keep the key order of their records
// Success with a JSON value, or failure with one text for the player.
using Reply = std::expected<Json, std::string>;
using ReplyFn = std::function<void(Reply)>;

enum class Mode { sync, async };

// What a command's handler is given. Asynchronous handlers get their own copy of the state,
// which shares every lock and flag with the registered one.
struct Invocation {
  std::string_view name;
  const Json& args;
  Launcher& state;
  const App& app;
  platform::NativeWindow window = nullptr;
};

using Handler = std::function<Reply(const Invocation&)>;

struct CommandSpec {
  std::string_view name;
  Mode mode;
  Handler handler;
};

// Every command of the launcher, in one table (main/command_table.cpp).
const std::vector<CommandSpec>& command_table();
const CommandSpec* find_command(std::string_view name);

// How many asynchronous commands may run at once. Far more than a page ever asks for; it keeps a
// page that calls in a loop from taking every thread the system will give.
inline constexpr std::size_t kMaxBlockingThreads = 64;

// Runs jobs on threads that are kept for reuse; a job never waits for a free thread: it gets an
// idle one or a new one, or it is refused.
class BlockingPool {
 public:
  // Starts a thread running `body`; throws std::system_error when the system refuses one.
  using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

  explicit BlockingPool(std::size_t max_threads = kMaxBlockingThreads, ThreadStarter start = {});
  ~BlockingPool();
  // Nothing when the job was handed to a thread; otherwise why no thread could be had (all
  // `max_threads` busy, or the system refused a new one), and the job will not run.
  std::expected<void, std::string> run(std::function<void()> job);
  // Waits until every job handed in so far has ended (for tests and shut-down).
  void wait_idle();

 private:
  void worker();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t max_threads_;
  ThreadStarter start_;
  size_t waiting_ = 0;
  size_t busy_ = 0;
  bool stopping_ = false;
};

// One thread that runs jobs in the order they were handed in.
class SerialThread {
 public:
  SerialThread();
  ~SerialThread();
  void run(std::function<void()> job);
  void wait_idle();

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

class Bridge {
 public:
  Bridge(Launcher state, App app, std::size_t max_tasks = kMaxBlockingThreads,
         BlockingPool::ThreadStarter start = {});
  ~Bridge();

  // True when the name is a command (the call is then answered through `reply`, now or later);
  // false for any other name, which the shell answers with its own "Command {} not found".
  // Arguments nested deeper than the strict reader allows, and a command that cannot get a
  // thread, are answered with a failure; nothing is ever thrown out of here.
  bool dispatch(std::string name, Json args, platform::NativeWindow window, ReplyFn reply);

  // Waits until every call dispatched so far has been answered.
  void wait_idle();

  Launcher& state() { return state_; }
  const App& app() const { return app_; }

 private:
  Launcher state_;
  App app_;
  SerialThread commands_;
  BlockingPool pool_;
};

// One message of the page, as the shell receives it: a JSON object with the texts `kind`
// ("command" or "shell") and `name`, and the object `args` (an empty one when missing).
struct PageMessage {
  std::string kind;
  std::string name;
  Json args;
};
// The message, or the failure the page is answered with. A message nested deeper than the
// strict reader allows is refused before it is read into a tree.
std::expected<PageMessage, std::string> read_page_message(std::string_view text);

// Runs one command's handler; a handler that throws gives a failure reply instead.
Reply run_guarded(const CommandSpec& spec, const Invocation& call);

// The answer as the page receives it: {"ok":true,"value":…} or {"ok":false,"error":"…"}. A value
// that cannot be written as JSON (text that is not UTF-8, such as a path) is answered with the
// JSON writer's message instead of being altered on its way.
std::string reply_envelope(const Reply& answer);

// The shell's answer to a name that is no command.
std::string command_not_found_text(std::string_view name);

}  // namespace velmo
