/*
 * Starts a core operation in stages. start_process takes the outer locks, and begin_operation then
 * checks and prepares everything inside the slot's mutex, marking the slot busy as its last act
 * there. After that the first status and the start time go out, and the prepared session moves to
 * its own thread. If no thread starts, the mark is taken back by hand.
 */
#include "process/start_process.hpp"

#include <map>
#include <optional>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "main/text.hpp"
#include "process/core_command.hpp"
#include "settings/game_files.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

// Built inside the slot's mutex and later consumed by the session thread, which moves both members
// out.
struct Prepared {
  GameSession session;
  SessionPlan plan;
};

}  // namespace

Status begin_operation(const std::shared_ptr<ProcessSlotCell>& slot, const App& app,
                       const fs::path& data_folder, const Config& config, Kind kind,
                       const SettingChanges& changes, bool diagnostic, const SessionHooks& hooks) {
  const bool play = kind == Kind::play;
  const bool diagnostic_start = play && diagnostic;
  std::optional<Prepared> prepared;

  // The slot's mutex is held from the busy test until the slot is marked, so two starts cannot
  // both pass the test.
  auto marked = slot->with([&](ProcessSlot& p) -> Status {
    if (!p.idle()) return fail("An operation is already running");
    // These refusals come before write_game_settings, so a config rejected here never reaches the
    // game's settings.
    if (auto valid = validate_config(config); !valid) return valid;
    if (auto valid = validate_path("taverinExe", config.paths.taverinExe); !valid) return valid;
    fs::path core_folder = utf8_path(config.paths.taverinExe).parent_path();
    if (core_folder.empty()) return fail("The TAVERIN executable needs a parent directory");
    auto command = core_command(config, core_folder, kind, true);
    if (!command) return fail(std::move(command.error()));

    std::optional<std::string> note;
    // The setting changes, the game files note and the replaced arguments belong to play; for the
    // other kinds `changes` is ignored.
    if (play) {
      command->args = play_arguments(config);
      note = game_files_note(config.paths.gameDir, config.launch.advanced);
      if (diagnostic_start) command->set_env("TAVERIN_D3D12_DRED", "1");
      auto written = write_game_settings(utf8_path(config.paths.dataDir), changes);
      if (!written) return fail(std::move(written.error()));
    }
    auto log = open_launcher_log(data_folder);
    if (!log) return fail(std::move(log.error()));

    Prepared ready;
    ready.session.report.status.kind = kind;
    ready.session.report.status.diagnostic = diagnostic_start;
    ready.session.report.app = app;
    ready.session.report.log = std::move(*log);
    ready.session.stats = init_session_stats(kind, data_folder);
    ready.session.pipeline.outcome_at = hooks.clock.now();
    ready.plan = SessionPlan{config,   std::move(*command), core_folder,
                             data_folder / kLogsFolderName,  std::move(note),
                             slot,     diagnostic_start,     kind};
    // Filled after the last refusal, so a successful `marked` guarantees that `prepared` holds a
    // value.
    prepared.emplace(std::move(ready));

    // Nothing below returns an error, so the slot becomes busy only with a complete plan. Clearing
    // the stop flag keeps a request meant for an earlier run from ending this one.
    p.child.reset();
    p.stop = false;
    p.kind = static_cast<std::uint8_t>(kind);
    return {};
  });
  // Two layers again: the outer error comes from the slot's access itself, the inner one is a
  // refusal returned by the lambda.
  if (!marked) return fail(std::move(marked.error()));
  if (!*marked) return *marked;

  // The shared pointer lets the closure be copied without copying the session, and keeps the
  // session alive here for the failure report.
  auto shared = std::make_shared<Prepared>(std::move(*prepared));
  GameSession& session = shared->session;
  set_status_message(session.report, fmt::format("Starting {}", kind_label(kind)));
  // Both this stamp and the status above must precede the thread: once it runs, the session may be
  // moved away, and `session` must not be touched on the success path.
  stamp_session_time(session.stats, app, true, hooks.clock);

  auto work = [shared, hooks] {
    run_game_session(std::move(shared->session), std::move(shared->plan), hooks);
  };
  const bool running = hooks.start_thread ? hooks.start_thread(std::move(work))
                                          : start_detached(std::move(work));
  if (running) return {};

  // The slot was marked busy: it must not stay so without a thread to finish the operation.
  Error error = Error::from(std::make_error_code(std::errc::resource_unavailable_try_again))
                    .context(fmt::format(texts::starting, "the game session"));
  OperationReport report = std::move(session.report);
  report.status.active = false;
  report.status.failed = true;
  // profile reports no crash reason; the other kinds report a general one.
  report.status.reason = kind == Kind::profile ? std::nullopt : std::optional(CrashReason::other);
  set_status_message(report, error.text());
  // The closing status goes out before the slot is freed, so a following operation cannot have its
  // first status overtaken by this failure.
  slot->with([](ProcessSlot& p) {
    p.child.reset();
    p.stop = false;
    p.kind = kIdle;
  });
  return fail(std::move(error));
}

Status start_process(Launcher& state, const App& app, const Config& config, Kind kind,
                     const SettingChanges& changes, bool diagnostic, const SessionHooks& hooks) {
  auto operation = take_operation_lock(state, Operation::game_start);
  // The operation lock and the settings guard below live until this function returns. By then the
  // slot is marked, and the mark alone keeps a second start out while the session runs.
  if (!operation) return fail(std::move(operation.error()));
  if (state.game_files_running->load()) {
    return fail(
        "The game files are being checked: wait until the check ends, or cancel it in PC Setup.");
  }
  bool poisoned = false;
  auto settings_guard = state.settings_lock->lock(poisoned);
  if (poisoned) return fail("The settings lock is poisoned");
  return begin_operation(state.process, app, state.data_folder, config, kind, changes, diagnostic,
                         hooks);
}

}  // namespace velmo
