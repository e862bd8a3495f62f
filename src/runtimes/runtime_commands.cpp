/*
 * Carries out the runtime package commands and answers each with a status list. Installing,
 * importing and removing hand their work as a lambda to runtime_job, which does the shared checks
 * first and reads the list afterwards. runtime_status goes straight to the list without taking the
 * operation lock.
 */
#include "runtimes/runtime_commands.hpp"

#include "main/process_slot.hpp"
#include "main/text.hpp"
#include "settings/validation.hpp"

namespace velmo::runtimes {

namespace {

// Applies the same path rules as runtime_job, but turns a refusal into an empty value, so that the
// status can still be listed.
std::optional<Path> checked_core_folder(const Path& taverin_exe) {
  if (!validate_path("taverinExe", path_text(taverin_exe))) return std::nullopt;
  Path parent = taverin_exe.parent_path();
  if (parent.empty()) return std::nullopt;
  return parent;
}

}  // namespace

Result<Json> runtime_status(const Path& taverin_exe, const RuntimeEnv& env) {
  return runtime_status_list(checked_core_folder(taverin_exe), env.table);
}

Result<Json> runtime_job(Launcher state, const Path& taverin_exe,
                         const std::function<Status(const Path& core_folder)>& work, RuntimeTable table) {
  auto lock = take_operation_lock(state, Operation::runtimes);
  if (!lock) return fail(std::move(lock.error()));
  // Tested after the lock is taken: start_process needs the operation lock too, so it cannot mark
  // the slot between this test and the work.
  if (operation_running(*state.process)) return fail(std::string(kStopCoreFirst));
  if (auto s = validate_path("taverinExe", path_text(taverin_exe)); !s) return fail(std::move(s.error()));
  Path core_folder = taverin_exe.parent_path();
  if (core_folder.empty()) return fail("The TAVERIN executable needs a parent directory");
  if (auto s = work(core_folder); !s) return fail(std::move(s.error()));
  // The lock is still held here, so the list shows the result of this job before another one can
  // begin.
  return runtime_status_list(core_folder, table);
}

Result<Json> install_runtimes(const App& app, Launcher state, const Path& taverin_exe,
                              const std::optional<std::string>& id, const RuntimeEnv& env) {
  // Capturing by reference is sound because runtime_job calls the work before it returns and does
  // not store it.
  return runtime_job(std::move(state), taverin_exe,
                     [&](const Path& core) { return install_runtime_packages(app, core, id, env); }, env.table);
}

Result<Json> import_runtime(const App& app, Launcher state, const Path& taverin_exe, const std::string& id,
                            const std::vector<Path>& files, const RuntimeEnv& env) {
  return runtime_job(std::move(state), taverin_exe,
                     [&](const Path& core) { return import_runtime_files(app, core, id, files, env); },
                     env.table);
}

Result<Json> remove_runtime(Launcher state, const Path& taverin_exe, const std::string& id, const RuntimeEnv& env) {
  return runtime_job(std::move(state), taverin_exe,
                     [&](const Path& core) { return remove_runtime_package(core, id, env); }, env.table);
}

}  // namespace velmo::runtimes
