#include "process/session.hpp"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "main/text.hpp"
#include "main/windows_helpers.hpp"
#include "platform/environment.hpp"
#include "platform/system_error.hpp"
#include "process/output_lines.hpp"
#include "process/report_writer.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;
using sv = std::string_view;

// ---------------------------------------------------------------------------------------------
// The channel

void OutputChannel::add_sender() {
  std::lock_guard lock(mutex_);
  ++senders_;
}

void OutputChannel::drop_sender() {
  std::lock_guard lock(mutex_);
  if (senders_ > 0) --senders_;
  readable_.notify_all();
}

bool OutputChannel::send(std::vector<TaggedLine> lines) {
  std::unique_lock lock(mutex_);
  for (auto& line : lines) {
    // An empty channel always takes a line, however long it is.
    auto room = [&] {
      return receiver_gone_ || sealed_ || lines_.empty() ||
             (lines_.size() < max_lines_ && bytes_ + line.text.size() <= max_bytes_);
    };
    if (!room()) {
      held_ = true;
      ++waiting_;
      writable_.wait(lock, room);
      --waiting_;
    }
    if (receiver_gone_ || sealed_) return false;
    bytes_ += line.text.size();
    lines_.push_back(std::move(line));
    readable_.notify_one();
  }
  return true;
}

std::vector<TaggedLine> OutputChannel::receive(std::chrono::milliseconds wait, std::size_t max,
                                               bool& disconnected) {
  std::vector<TaggedLine> out;
  std::unique_lock lock(mutex_);
  readable_.wait_for(lock, wait, [&] { return !lines_.empty() || senders_ == 0; });
  while (!lines_.empty() && out.size() < max) {
    bytes_ -= lines_.front().text.size();
    out.push_back(std::move(lines_.front()));
    lines_.pop_front();
  }
  if (!out.empty()) writable_.notify_all();
  disconnected = senders_ == 0 && lines_.empty();
  return out;
}

void OutputChannel::reading(bool waits) {
  std::lock_guard lock(mutex_);
  if (waits) {
    ++reading_;
  } else if (reading_ > 0) {
    --reading_;
  }
}

bool OutputChannel::take_pumps_busy() {
  std::lock_guard lock(mutex_);
  const bool busy = held_ || waiting_ > 0 || senders_ > reading_;
  held_ = false;
  return busy;
}

void OutputChannel::seal() {
  std::lock_guard lock(mutex_);
  sealed_ = true;
  writable_.notify_all();
}

void OutputChannel::close_receiver() {
  std::lock_guard lock(mutex_);
  receiver_gone_ = true;
  lines_.clear();
  bytes_ = 0;
  writable_.notify_all();
}

// ---------------------------------------------------------------------------------------------
// Lines

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Where the lower-case needle stands in the text, ignoring ASCII case; no copy of the line.
std::size_t find_ignoring_case(sv text, sv needle) {
  if (needle.size() > text.size()) return sv::npos;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && lower_ascii(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return sv::npos;
}

bool starts_ignoring_case(sv text, sv needle) {
  return text.size() >= needle.size() && find_ignoring_case(text.substr(0, needle.size()), needle) == 0;
}

// Decimal digits with an optional leading "+", fitting 64 bits.
std::optional<std::uint64_t> unsigned_number(sv text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  return decimal_digits(text);
}

sv first_word(sv text) {
  auto words = line_words(text);
  return words.empty() ? sv() : words.front();
}

// The progress forms of a shaders run other than "@progress"; done and total when they count.
std::optional<std::string> shader_progress(sv line, sv trimmed, ProcessStatus& status) {
  if (trimmed.starts_with("PROGRESS ")) {
    sv word = first_word(trimmed.substr(9));
    auto slash = word.find('/');
    if (slash != sv::npos) {
      auto done = unsigned_number(word.substr(0, slash));
      auto total = unsigned_number(word.substr(slash + 1));
      if (done && total && *total != 0) {
        status.done = std::min(*done, *total);
        status.total = *total;
        return std::string(line);
      }
    }
  }
  if (trimmed.starts_with("programs ")) {
    sv rest = trim_unicode(trimmed.substr(9));
    auto at = rest.find(" translated of ");
    if (at != sv::npos) {
      auto done = unsigned_number(rest.substr(0, at));
      auto total = unsigned_number(first_word(rest.substr(at + 15)));
      if (done && total && *total != 0) {
        status.done = std::min(*done, *total);
        status.total = *total;
        return std::string(line);
      }
    }
  }
  if (starts_ignoring_case(line, "containers ") || starts_ignoring_case(line, "programs ")) {
    return std::string(line);
  }
  return std::nullopt;
}

std::string strip_core_prefix(sv text) {
  while (text.starts_with("taverin: ")) text.remove_prefix(9);
  return std::string(text);
}

// The crash texts ignore ASCII case; the removal of the core's own prefix does not.
void note_crash_text(sv line, RunOutcome& outcome) {
  if (!outcome.panic) {
    if (auto at = find_ignoring_case(line, "panicked at "); at != sv::npos) {
      outcome.panic = std::string(trim_unicode(line.substr(at)));
    }
  }
  if (outcome.fatal_lines.empty()) {
    if (find_ignoring_case(line, "taverin: unhandled exception") != sv::npos) {
      outcome.fatal_lines.push_back(strip_core_prefix(trim_unicode(line)));
    }
  } else if (outcome.fatal_lines.size() <= 3) {
    if (starts_ignoring_case(trim_unicode(line), "title said:")) {
      outcome.fatal_lines.push_back(strip_core_prefix(trim_unicode(line)));
    }
  }
}

void note_mod(sv line, RunOutcome& outcome) {
  if (line.find("Mod ") == sv::npos) return;
  sv trimmed = trim_unicode(line);
  if (!trimmed.starts_with("Mod ")) return;
  sv rest = trimmed.substr(4);
  auto at = rest.find(" loaded (");
  if (at == sv::npos || at == 0) return;
  auto& mods = outcome.mods;
  if (mods.size() > 5) return;
  std::string name = take_chars(rest.substr(0, at), 40);
  if (std::find(mods.begin(), mods.end(), name) != mods.end()) return;
  mods.push_back(mods.size() == 5 ? std::string("\u2026") : std::move(name));
}

bool rejects_subcommand(sv line) {
  auto has = [&](sv s) { return find_ignoring_case(line, s) != sv::npos; };
  return (has("first-start") || has("prepare-shaders")) &&
         (has("unrecognized subcommand") || has("unknown command") ||
          has("unexpected argument") || has("unknown subcommand"));
}

// One line of a tick; true when it is an "@progress" line, which is never logged.
bool handle_line(const TaggedLine& line, GameSession& s, RunOutcome& outcome,
                 std::optional<std::string>& message, ReportWriter& writer,
                 const SessionHooks& hooks) {
  ProcessStatus& status = s.report.status;
  LineStep step = pipeline_line_step(line.text, s.pipeline, s.stats, status, hooks.clock);
  const auto progress = line.text.find("@progress ") != std::string::npos
                            ? parse_progress_line(line.text)
                            : std::nullopt;
  std::optional<std::string> said = std::move(step.message);
  if (!said) {
    if (progress) {
      status.done = progress->done;
      status.total = progress->total;
      said = fmt::format("@{} {}", progress->step, progress->n);
    } else if (status.kind == Kind::shaders) {
      said = shader_progress(line.text, trim_unicode(line.text), status);
    }
  }
  if (said) message = std::move(said);
  if (step.save && s.stats.stats) writer.stats(*s.stats.stats);

  note_crash_text(line.text, outcome);
  note_mod(line.text, outcome);
  if (rejects_subcommand(line.text)) outcome.unknown_subcommand = true;
  return progress.has_value();
}

std::string running_message(Kind kind) {
  switch (kind) {
    case Kind::play:
      return "Game running";
    case Kind::profile:
      return "Applying NVIDIA shader profile";
    case Kind::shaders:
      return "Preparing shaders";
  }
  return {};
}

bool stop_requested(ProcessSlotCell& slot) {
  auto stop = slot.with([](ProcessSlot& p) { return p.stop; });
  return stop ? *stop : true;
}

std::string game_exe_text(const Config& config) {
  return path_text(utf8_path(config.paths.gameDir) / kGameExe);
}

HeapRaise raise_heap(const SessionPlan& plan, const SessionHooks& hooks) {
  return raise_nv_heap_elevated(utf8_path(plan.config.paths.taverinExe), plan.core_folder,
                                nv_heap_size_mib(hooks.probe()));
}

// The driver's shader heap before a play run, when the core says it must be raised.
void raise_heap_before_play(SessionPlan& plan, GameSession& session, const SessionHooks& hooks) {
  const fs::path exe = utf8_path(plan.config.paths.taverinExe);
  if (platform::get_env("TAVERIN_NV_PROFILE") == std::optional<std::string>("0")) return;
  if (!is_regular_file_at(exe) || heap_declined_marker_exists()) return;
  NvCheckWait wait{.limit = hooks.nv_check_limit,
                   .stop_requested = [&] { return stop_requested(*plan.slot); },
                   .slot = plan.slot.get()};
  if (nv_profile_check(exe, plan.core_folder, wait) != 1u) return;

  const std::uint32_t size = nv_heap_size_mib(hooks.probe());
  set_status_message(session.report,
                     fmt::format("Raising NVIDIA's shader heap to {} MiB (Windows asks)\u2026", size));
  log_launcher_line(session.report,
                    fmt::format("NVIDIA's shader heap is 512 MiB, and the game fills it (device "
                                "lost, 0x887A0005). Windows asks to raise it to {} MiB.",
                                size));
  HeapRaise raise = raise_nv_heap_elevated(exe, plan.core_folder, size);
  if (raise.succeeded()) {
    write_core_marker(kProfileSetMarker, std::to_string(size));
    log_launcher_line(session.report,
                      fmt::format("NVIDIA's shader heap is {} MiB for this game from now on.", size));
    return;
  }
  if (!raise.started) {
    // Nothing was asked: not a refusal to remember.
    log_launcher_line(session.report, "PowerShell could not be started: NVIDIA's shader heap was not raised.");
    return;
  }
  if (!raise.accepted) write_core_marker(kHeapDeclinedMarker, "declined");
  log_launcher_line(session.report,
                    "Not raised (declined or refused): a lost device (0x887A0005) is to be "
                    "expected, above all with ray tracing. Prepare the PC asks again.");
}

}  // namespace

std::optional<ProgressLine> parse_progress_line(sv line) {
  sv trimmed = trim_unicode(line);
  if (trimmed.size() < 10 || !trimmed.starts_with("@progress ")) return std::nullopt;
  auto words = line_words(trimmed.substr(10));
  if (words.size() != 4 || (words[0] != "shaders" && words[0] != "pipelines")) return std::nullopt;
  auto done = unsigned_number(words[1]);
  auto total = unsigned_number(words[2]);
  auto n = unsigned_number(words[3]);
  if (!done || !total || !n) return std::nullopt;
  return ProgressLine{std::string(words[0]), std::min(*done, *total), *total, *n};
}

bool start_detached(std::function<void()> work) {
  try {
    std::thread(std::move(work)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void pump_output_lines(platform::PipeReader pipe, LogSource tag,
                       std::shared_ptr<OutputChannel> channel) {
  LineSplitter splitter;
  std::byte buffer[8192];
  auto tagged = [tag](std::vector<std::string> texts) {
    std::vector<TaggedLine> lines;
    lines.reserve(texts.size());
    for (auto& t : texts) lines.push_back({tag, std::move(t)});
    return lines;
  };
  for (;;) {
    channel->reading(true);
    std::ptrdiff_t n = pipe.read(buffer);
    channel->reading(false);
    if (n > 0) {
      auto lines = splitter.feed(sv(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n)));
      if (!lines.empty() && !channel->send(tagged(std::move(lines)))) break;
      continue;
    }
    std::vector<std::string> last = splitter.finish();
    if (n < 0) {
      last.push_back(fmt::format("Reading process output: {}", pipe.last_error_text()));
    }
    if (!last.empty()) channel->send(tagged(std::move(last)));
    break;
  }
  pipe.close();
  channel->drop_sender();
}

// ---------------------------------------------------------------------------------------------
// Supervision of one run

Result<RunOutcome> supervise_core_process(ProcessSlotCell& slot, const CoreCommand& command,
                                          GameSession& s, const SessionHooks& hooks) {
  const Kind kind = s.report.status.kind;
  platform::PipeReader out, err;
  auto started = slot.with([&](ProcessSlot& p) -> Status {
    if (p.stop) return fail("Operation canceled");
    platform::Child child;
    int code = 0;
    std::string text;
    if (!platform::Child::spawn(command.child_spec(), child, code, text)) {
      return fail(Error::os(code, text).context(fmt::format(texts::starting, "taverin.exe")));
    }
    out = child.take_stdout();
    err = child.take_stderr();
    p.child = std::make_unique<platform::Child>(std::move(child));
    return {};
  });
  if (!started) return fail(std::move(started.error()));
  if (!*started) return fail(std::move(started->error()));

  if (kind != Kind::shaders || !s.report.status.message.starts_with("Translating")) {
    set_status_message(s.report, running_message(kind));
  }

  auto channel = std::make_shared<OutputChannel>();
  channel->add_sender();
  channel->add_sender();
  const bool pumping =
      start_detached([pipe = std::make_shared<platform::PipeReader>(std::move(out)), channel] {
        pump_output_lines(std::move(*pipe), LogSource::out, channel);
      }) &&
      start_detached([pipe = std::make_shared<platform::PipeReader>(std::move(err)), channel] {
        pump_output_lines(std::move(*pipe), LogSource::err, channel);
      });
  if (!pumping) {
    // A stream nobody reads would hold the core on a full pipe: end it instead.
    channel->close_receiver();
    slot.with([](ProcessSlot& p) {
      if (p.child) {
        p.child->terminate();
        p.child->wait();
        p.child.reset();
      }
    });
    return fail(Error::from(std::make_error_code(std::errc::resource_unavailable_try_again))
                    .context("Reading process output"));
  }

  RunOutcome outcome;
  ReportWriter writer(s.report, s.stats);
  const SessionTiming& timing = hooks.timing;
  auto handle_batch = [&](std::vector<TaggedLine> batch) {
    std::optional<std::string> message;
    std::vector<LogLine> logged;
    logged.reserve(batch.size());
    for (auto& line : batch) {
      if (handle_line(line, s, outcome, message, writer, hooks)) continue;
      logged.push_back({line.source, std::move(line.text)});
    }
    if (!logged.empty()) writer.log(std::move(logged));
    if (message) {
      s.report.status.message = std::move(*message);
      writer.status(s.report.status);
    }
  };

  bool disconnected = false;
  std::optional<std::chrono::steady_clock::time_point> exited_at;
  // Once the core has ended: the last instant a pump was still busy with its output. The drain
  // counts from there, so it only ever cuts off a pipe that stays open and empty.
  std::chrono::steady_clock::time_point drain_from;
  std::optional<Error> failure;
  for (;;) {
    if (exited_at && disconnected) break;
    handle_batch(channel->receive(timing.tick, timing.batch, disconnected));

    if (!exited_at) {
      auto polled = slot.with([&](ProcessSlot& p) -> Result<std::optional<platform::ExitStatus>> {
        if (!p.child) return std::optional<platform::ExitStatus>(platform::ExitStatus{1, true, {}});
        std::optional<platform::ExitStatus> status;
        int code = 0;
        if (!p.child->try_wait(status, code)) return fail(Error::os(code, platform::system_error_text(code)));
        return status;
      });
      if (!polled || !*polled) {
        failure = !polled ? std::move(polled.error()) : std::move(polled->error());
        break;
      }
      if (**polled) {
        outcome.exit_code = (**polled)->code;
        exited_at = drain_from = hooks.clock.now();
      }
    }
    if (exited_at) {
      const auto now = hooks.clock.now();
      if (channel->take_pumps_busy()) drain_from = now;
      if (now - drain_from > timing.drain) break;
    }
    if (!exited_at && disconnected) std::this_thread::sleep_for(timing.tick);
  }
  // What the pumps have read is handled to the last line; a pipe left open gives no more.
  channel->seal();
  while (!disconnected) {
    auto rest = channel->receive(std::chrono::milliseconds(0), timing.batch, disconnected);
    if (rest.empty()) break;
    handle_batch(std::move(rest));
  }
  channel->close_receiver();
  writer.finish();
  // After a failed query the record stays until the operation ends, so a stop still reaches it.
  if (failure) return fail(std::move(*failure));
  slot.with([](ProcessSlot& p) { p.child.reset(); });
  return outcome;
}

// ---------------------------------------------------------------------------------------------
// The steps of each kind

Result<RunOutcome> run_operation(SessionPlan& plan, GameSession& session, const SessionHooks& hooks) {
  ProcessSlotCell& slot = *plan.slot;
  switch (plan.kind) {
    case Kind::play: {
      if (hooks.ensure_gpu_preference(utf8_path(plan.config.paths.taverinExe))) {
        log_launcher_line(session.report,
                          "taverin.exe now runs on the High performance GPU (Windows graphics "
                          "preference).");
      }
      raise_heap_before_play(plan, session, hooks);
      return supervise_core_process(slot, plan.command, session, hooks);
    }
    case Kind::shaders: {
      CoreCommand first = plan.command;
      first.args.push_back("first-start");
      first.args.push_back(game_exe_text(plan.config));
      auto outcome = supervise_core_process(slot, first, session, hooks);
      if (!outcome || outcome->exit_code == 0 || !outcome->unknown_subcommand ||
          stop_requested(slot)) {
        return outcome;
      }
      session.report.status.done.reset();
      session.report.status.total.reset();
      set_status_message(session.report, "Translating shaders in compatibility mode");
      log_launcher_line(session.report,
                        "This TAVERIN build uses translate --pipelines. Compatibility mode "
                        "reports shader and pipeline results, and may leave the gameplay cache "
                        "unchanged.");
      auto retry = core_command(plan.config, plan.core_folder, Kind::shaders, true);
      if (!retry) return fail(std::move(retry.error()));
      retry->args = {"translate", plan.config.paths.gameDir, "--pipelines"};
      auto second = supervise_core_process(slot, *retry, session, hooks);
      if (second) second->compatibility = true;
      return second;
    }
    case Kind::profile: {
      CoreCommand check = plan.command;
      check.args = {"nv-profile", "--check"};
      auto outcome = supervise_core_process(slot, check, session, hooks);
      if (!outcome || outcome->exit_code != 1 || stop_requested(slot)) return outcome;
      set_status_message(session.report, "Raising NVIDIA's shader heap (Windows asks)\u2026");
      if (!raise_heap(plan, hooks).succeeded()) return outcome;
      auto again = core_command(plan.config, plan.core_folder, Kind::profile, true);
      if (!again) return fail(std::move(again.error()));
      again->args = {"nv-profile", "--check"};
      return supervise_core_process(slot, *again, session, hooks);
    }
  }
  return fail("Unknown operation");
}

// ---------------------------------------------------------------------------------------------
// The session thread

void run_game_session(GameSession session, SessionPlan plan, const SessionHooks& hooks) {
  OperationReport& report = session.report;
  log_launcher_line(report, fmt::format("{} \u2022 {}", kind_label(plan.kind),
                                        plan.config.paths.taverinExe));
  if (plan.kind == Kind::play && plan.game_files_note) log_launcher_line(report, *plan.game_files_note);
  if (plan.diagnostic) {
    log_launcher_line(report,
                      "Diagnostic mode: device-removed data on (TAVERIN_D3D12_DRED=1) for this "
                      "start only; the logs folder opens when the game ends.");
  }
  if (session.stats.stats) {
    session.stats.fingerprint = current_prepared_for(
        utf8_path(plan.config.paths.taverinExe), effective_cache_dir(plan.config),
        hooks.probe);
  }

  Result<RunOutcome> result = run_operation(plan, session, hooks);

  auto finish = [&](bool stop, ProcessSlot* slot) {
    ProcessStatus& status = report.status;
    status.active = false;
    ExitContext context{.kind = plan.kind,
                        .stop_requested = stop,
                        .precompile_end = session.pipeline.precompile_end,
                        .core_folder = plan.core_folder,
                        .data_dir = plan.config.paths.dataDir,
                        .now = std::chrono::system_clock::now()};
    std::string message = diagnose_exit(context, std::move(result), status);
    if (plan.kind == Kind::play && !session.pipeline.precompile_running) {
      auto played = hooks.clock.now() - session.pipeline.outcome_at;
      status.playedSecs = static_cast<std::uint64_t>(
          std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(played).count()));
    }
    log_launcher_line(report, message);
    if (!status.mods.empty()) {
      log_launcher_line(report, fmt::format("Mods were loaded ({}): try once without them first, "
                                            "a mod can cause this.",
                                            fmt::join(status.mods, ", ")));
    }
    stamp_session_time(session.stats, report.app, false, hooks.clock);
    set_status_message(report, std::move(message));
    if (slot) {
      slot->child.reset();
      slot->stop = false;
      slot->kind = kIdle;
    }
  };
  if (!plan.slot->with([&](ProcessSlot& slot) { finish(slot.stop, &slot); })) finish(false, nullptr);

  if (plan.diagnostic) {
    Status shown = hooks.show_logs_folder ? hooks.show_logs_folder(plan.logs_folder)
                                          : show_in_explorer(plan.logs_folder);
    if (!shown) {
      fmt::print(stderr, "could not open {}: {}\n", display_path(plan.logs_folder),
                 shown.error().text());
    }
  }
}

}  // namespace velmo
