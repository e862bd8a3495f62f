/*
 * Runs short core commands that answer on standard output and turns the answer into JSON. fg_tools
 * and recommend build their command through subcommand, hand it to run_core_subcommand, and read
 * the JSON object out of the captured text. While the runner polls the child against a deadline,
 * two detached threads drain its output and error pipes into a shared buffer block. Each result is
 * an output with its exit code, a timeout or a start error, and the two callers differ in how much
 * of a failure they report.
 */
#include "process/core_subcommands.hpp"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "main/json_depth.hpp"
#include "main/text.hpp"
#include "platform/system_error.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// What the two collector threads share with the runner. It outlives the runner when a
// collector is still blocked on a pipe that another process holds open.
struct Collected {
  // Each stream has its own lock, so the two collectors do not wait for each other while
  // appending.
  struct Buffer {
    std::mutex mutex;
    std::string bytes;
  };
  Buffer out, err;
  std::mutex done_mutex;
  std::condition_variable done_cv;
  // Number of collectors that have finished, guarded by done_mutex; 2 means both streams are
  // complete.
  int done = 0;
};

void collect(platform::PipeReader pipe, Collected::Buffer& buffer,
             const std::shared_ptr<Collected>& shared) {
  std::byte piece[4096];
  for (;;) {
    std::ptrdiff_t n = pipe.read(piece);  // interrupted reads are retried inside
    if (n <= 0) break;
    // The lock covers only the append, not the blocking read, so copy_of can take what has arrived
    // while the thread waits on the pipe.
    std::lock_guard lock(buffer.mutex);
    buffer.bytes.append(reinterpret_cast<const char*>(piece), static_cast<std::size_t>(n));
  }
  pipe.close();
  std::lock_guard lock(shared->done_mutex);
  // Counted only after the last append, so a runner that sees 2 can rely on both buffers being
  // whole.
  ++shared->done;
  shared->done_cv.notify_all();
}

// The thread is detached because its read may block long after the runner has returned. Its own
// copy of the shared pointer keeps the buffer alive until then; `buffer` is a member pointer that
// selects `out` or `err` inside that block.
void start_collector(platform::PipeReader pipe, Collected::Buffer Collected::*buffer,
                     const std::shared_ptr<Collected>& shared) {
  std::thread([pipe = std::move(pipe), buffer, shared]() mutable {
    collect(std::move(pipe), (*shared).*buffer, shared);
  }).detach();
}

std::string copy_of(Collected::Buffer& buffer) {
  // Needed even after the child has exited: past the deadline a collector may still be appending.
  std::lock_guard lock(buffer.mutex);
  return buffer.bytes;
}

void end_child(platform::Child& child) {
  child.terminate();
  child.wait();
}

std::optional<Json> json_object(std::string_view text) {
  if (holds_nul(text)) return std::nullopt;
  // With exceptions turned off, broken input comes back as a discarded value, which the next line
  // turns into nothing. Arrays and plain values are refused as well.
  Json j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  return j;
}

// fg-tools: the first line that reads as a JSON object.
Json first_object_line(std::string_view out) {
  // The lines are views into this string, so it has to outlive the loop.
  const std::string text = to_valid_utf8(out);
  for (std::string_view line : split_lines(text)) {
    std::string_view trimmed = trim_unicode(line);
    if (!trimmed.starts_with('{')) continue;
    // A line that opens with a brace but does not parse is skipped, and the search goes on.
    if (auto j = json_object(trimmed)) return *j;
  }
  return nullptr;
}

// recommend: the object may span several lines, from the first that opens one to the end.
Json object_from_first_brace(std::string_view out) {
  const std::string text = to_valid_utf8(out);
  const auto lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!trim_unicode(lines[i]).starts_with('{')) continue;
    std::string joined;
    for (std::size_t k = i; k < lines.size(); ++k) {
      if (k > i) joined += '\n';
      joined += lines[k];
    }
    // There is one attempt only, from the first opening line to the end. A log line before the
    // object does no harm, but other text after it makes the whole parse fail and gives null.
    if (auto j = json_object(joined)) return *j;
    return nullptr;
  }
  return nullptr;
}

Result<CoreCommand> subcommand(const Launcher& state, const Config& config,
                               std::vector<std::string> args) {
  fs::path folder = core_folder(state.data_folder, config);
  // A play build gives the subcommand the same folders and components as a real run. Passing false
  // for `prepare` keeps a mere question from creating the cache folder or writing settings.
  auto command = core_command(config, folder, Kind::play, false);
  if (!command) return command;
  command->working_dir = folder;
  command->set_env("NO_COLOR", "1");
  command->args = std::move(args);
  return command;
}

}  // namespace

SubcommandResult run_core_subcommand(const CoreCommand& command, const SubcommandLimits& limits) {
  platform::ChildSpec spec = command.child_spec();
  // Both collectors need a pipe to read from, so the runner fixes these fields itself, whatever
  // the command's spec chose.
  spec.pipe_stdin = false;
  spec.capture_output = true;
  spec.discard_stderr = false;
  platform::Child child;
  int code = 0;
  std::string text;
  if (!platform::Child::spawn(spec, child, code, text)) return Error::os(code, text);

  auto shared = std::make_shared<Collected>();
  try {
    start_collector(child.take_stdout(), &Collected::out, shared);
    start_collector(child.take_stderr(), &Collected::err, shared);
  } catch (const std::system_error& e) {
    // Without both collectors a full pipe could hold the core forever.
    end_child(child);
    return Error::from(e.code());
  }

  // The time limit starts after the spawn and covers both the child's run and the wait for its
  // pipes.
  const auto deadline = SteadyClock::now() + limits.timeout;
  for (;;) {
    std::optional<platform::ExitStatus> status;
    // The exit is checked before the deadline, so a child that finished during the last sleep
    // still delivers its answer.
    if (!child.try_wait(status, code)) {
      end_child(child);
      return Error::os(code, platform::system_error_text(code));
    }
    if (status) {
      // A grandchild holding a pipe open cannot keep the answer past the deadline.
      std::unique_lock lock(shared->done_mutex);
      // With a limit of 10 s and an exit after 9 s, a pipe held open delays the result by at most
      // about 1 s; then whatever has been collected is returned.
      shared->done_cv.wait_until(lock, deadline, [&] { return shared->done == 2; });
      lock.unlock();
      return SubcommandOutput{status->code, copy_of(shared->out), copy_of(shared->err)};
    }
    if (SteadyClock::now() >= deadline) {
      end_child(child);
      return SubcommandTimedOut{};
    }
    std::this_thread::sleep_for(limits.poll);
  }
}

platform::ChildSpec hidden_command(fs::path program) {
  platform::ChildSpec spec;
  spec.program = std::move(program);
  return spec;
}

// A refused build, a failed start, a timeout, a non-zero exit code and unreadable output all come
// back as null, so callers cannot tell them apart.
Json fg_tools(const Launcher& state, const Config& config, const SubcommandLimits& limits) {
  auto command = subcommand(state, config, {"fg-tools", "--json"});
  if (!command) return nullptr;
  auto result = run_core_subcommand(*command, limits);
  auto* output = std::get_if<SubcommandOutput>(&result);
  if (!output || output->exit_code != 0) return nullptr;
  return first_object_line(output->out);
}

// Any action other than "apply" or "decline" is a plain question without a flag. For a question, a
// timeout or a non-zero exit gives null; for the two flagged actions it is an error, since the
// player asked for a change. A refused build or failed start is an error in both cases.
Result<Json> recommend(const Launcher& state, const Config& config, const std::string& action,
                       const SubcommandLimits& limits) {
  std::vector<std::string> args = {
      "recommend",
      path_text(utf8_path(config.paths.gameDir) / kGameExe)};
  std::string flag;
  if (action == "apply") flag = "--apply";
  if (action == "decline") flag = "--decline";
  if (!flag.empty()) args.push_back(flag);

  auto command = subcommand(state, config, std::move(args));
  if (!command) return fail(std::move(command.error()));
  auto result = run_core_subcommand(*command, limits);
  if (auto* error = std::get_if<Error>(&result)) {
    return fail(std::move(*error).context("Starting taverin.exe recommend"));
  }
  if (std::holds_alternative<SubcommandTimedOut>(result)) {
    if (flag.empty()) return Json(nullptr);
    return fail(fmt::format("taverin.exe recommend {} did not answer within {} s", flag,
                            kSubcommandTimeout.count()));
  }
  const auto& output = std::get<SubcommandOutput>(result);
  if (output.exit_code != 0) {
    if (flag.empty()) return Json(nullptr);
    const std::string err = to_valid_utf8(output.err);
    // The first non-blank line of standard error becomes the message; the exit code is named only
    // when there is none.
    for (std::string_view line : split_lines(err)) {
      std::string_view trimmed = trim_unicode(line);
      if (!trimmed.empty()) {
        return fail(fmt::format("taverin.exe recommend {} failed: {}", flag, trimmed));
      }
    }
    return fail(fmt::format("taverin.exe recommend {} failed (exit code {})", flag,
                            static_cast<std::int32_t>(output.exit_code)));
  }
  return object_from_first_brace(output.out);
}

}  // namespace velmo
