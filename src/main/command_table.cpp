// Every command the page may call: its name, how it runs, which inputs it decodes (in order)
// and the body it calls. A command's body is found from its name here in one step.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "benchmark/request_arg.hpp"
#include "diagnostics/diagnostics_commands.hpp"
#include "main/args.hpp"
#include "main/bridge.hpp"
#include "main/file_helpers.hpp"
#include "main/hardware_probe.hpp"
#include "main/windows_helpers.hpp"
#include "mods/mod_commands.hpp"
#include "pcsetup/pcsetup_commands.hpp"
#include "pcsetup/system_probe.hpp"
#include "pcsetup/save_commands.hpp"
#include "process/clear_shader_cache.hpp"
#include "process/core_subcommands.hpp"
#include "process/shader_state.hpp"
#include "process/start_process.hpp"
#include "process/stats.hpp"
#include "runtimes/runtime_commands.hpp"
#include "runtimes/runtime_table.hpp"
#include "selfinstall/selfinstall_commands.hpp"
#include "selfinstall/shortcuts.hpp"
#include "settings/commands.hpp"
#include "settings/config_file.hpp"
#include "settings/validation.hpp"
#include "updater/apply_update.hpp"
#include "updater/updater_commands.hpp"

namespace velmo {
namespace {

using Path = std::filesystem::path;
using OptPath = std::optional<std::filesystem::path>;
using OptText = std::optional<std::string>;
using Text = std::string;
using Changes = std::map<std::string, std::string>;
using ConfigArg = Config;
using benchmark::BenchmarkRequest;

// The answer of a command whose subsystem this build does not have yet.
Reply not_built(std::string_view name) {
  return std::unexpected(
      fmt::format("The launcher cannot do this yet: {} is not part of this build.", name));
}

template <class... Ts>
Handler pending(std::array<std::string_view, sizeof...(Ts)> keys) {
  return [keys](const Invocation& c) {
    return with_args<Ts...>(c, keys, [&](auto&&...) { return not_built(c.name); });
  };
}

// The support summary describes the PC as the PC checks see it.
diagnostics::MachinePicture machine_picture() {
  // The probe is made anew on each call. Only the asynchronous copy_info and save_logs use it, so
  // a slow probe holds a pool thread and not the command thread.
  auto probe = pcsetup::probe_system();
  return {probe.gpu, probe.vram_gib, probe.ram_gib};
}

// A stop at any moment (a crash, a power cut) may have cut a mods job or a saves import short,
// or left staged copies behind: the first command of a start puts it right, before the page
// reads any of it.
void repair_after_stop(Launcher& state) {
  // Without a configuration neither the core's folder nor the data folder is known, so nothing is
  // repaired. The caller is not told, and bootstrap goes on to give the page its answer.
  auto config = load_config(state.data_folder);
  if (!config) return;
  if (!config->paths.taverinExe.empty()) {
    const Path exe = platform::utf8_path(config->paths.taverinExe);
    // The mods folder is repaired from the executable's path alone, so this comes before the
    // parent folder is looked at. An empty path, meaning no core is configured, skips both this
    // and the sweep below.
    mods::repair_mods_folder_when_idle(state, exe);
    // Runtimes and updates stage their files beside their targets in these folders of the core;
    // the core's folder itself is cleared with the configuration's.
    if (exe.has_parent_path()) {
      // The package table supplies the folders, so a new row with a folder of its own is swept
      // without a change here. With the core at D:/core/a.exe, a row's folder "x/y" leads to
      // D:/core/x/y.
      for (const auto& row : runtimes::runtime_packages()) {
        // Joining an empty folder name would give the core's own folder, and the sweep would then
        // go through everything below it. Rows without a folder are therefore left out.
        if (!row.folder.empty()) remove_stale_temp_files_below(exe.parent_path() / platform::utf8_path(row.folder));
      }
      // These folders are named by hand because they are not taken from the package table. A job
      // that starts staging files in another folder of the core needs its folder added here.
      for (const char* folder : {"scripts", "licenses", "shader-replace"}) {
        remove_stale_temp_files_below(exe.parent_path() / folder);
      }
    }
  }
  // A relative or empty data folder would be resolved against whatever the working folder happens
  // to be, so the recovery touches an absolute one only. This is independent of the core's path:
  // it runs even when no core is configured.
  if (is_absolute_path(config->paths.dataDir)) {
    // The guard lives until the end of this block, so the settings lock is held for the whole
    // recovery. When the lock cannot be had, the recovery is left for a later bootstrap.
    if (auto guard = settings::lock_settings(state)) {
      pcsetup::recover_saves_import_logged(state, platform::utf8_path(config->paths.dataDir));
    }
  }
}

}  // namespace

// Each row's handler captures nothing and takes all it needs from the Invocation it is given. The
// inner lambdas borrow that Invocation by reference, which holds because their result is the
// handler's own return value; none of them may be kept for later.
const std::vector<CommandSpec>& command_table() {
  // Built once, on the first call, and the language makes that first call safe from several
  // threads. The vector is const and lives until the program ends, so pointers to its rows stay
  // valid.
  static const std::vector<CommandSpec> table = {
      // Configuration.
      {"bootstrap", Mode::sync,
       [](const Invocation& c) {
         // The repair has to finish before bootstrap reads the same files. It runs on every
         // bootstrap call, so its steps must bear being repeated, and as a synchronous command it
         // holds back the synchronous ones behind it.
         repair_after_stop(c.state);
         // The answer about self-installation is passed in as a callback: bootstrap supplies the
         // install folder when it asks.
         return to_reply(settings::bootstrap(
             c.state, [](const std::string& install_dir) { return selfinstall::self_install_answer(install_dir); }));
       }},
      {"check_path", Mode::sync,
       [](const Invocation& c) {
         // Types and keys pair up by position: "key" is read as Text and "path" as Path, and the
         // body receives them in that order. Changing one list without the other decodes the wrong
         // input.
         return with_args<Text, Path>(c, {"key", "path"}, settings::check_path);
       }},
      {"save_config", Mode::sync,
       [](const Invocation& c) {
         return with_args<Config>(c, {"config"},
                                  [&](Config v) { return settings::save_config(c.state, v); });
       }},
      {"load_settings", Mode::sync,
       [](const Invocation& c) {
         return with_args<Path>(c, {"dataDir"},
                                [&](Path d) { return settings::load_settings(c.state, d); });
       }},
      {"save_settings", Mode::sync,
       [](const Invocation& c) {
         // Changes is a sorted map, so a key occurs at most once and the entries are walked in key
         // order, not in the order the page wrote them.
         return with_args<Path, Changes>(c, {"dataDir", "changes"}, [&](Path d, Changes ch) {
           return settings::save_settings(c.state, d, ch);
         });
       }},

      // Core operations.
      {"start_process", Mode::sync,
       [](const Invocation& c) {
         return with_args<Config, Kind, Changes, bool>(
             c, {"config", "kind", "changes", "diagnostic"},
             [&](Config config, Kind kind, Changes changes, bool diagnostic) {
               // Both this and stop_process are synchronous, so a stop sent after a start begins
               // only when the start's body has returned. Making either one asynchronous would
               // lose that order.
               return start_process(c.state, c.app, config, kind, changes, diagnostic);
             });
       }},
      {"stop_process", Mode::sync,
       [](const Invocation& c) { return to_reply(stop_operation(*c.state.process)); }},
      {"launcher_stats", Mode::sync,
       [](const Invocation& c) -> Reply { return stats_json(load_stats(c.state.data_folder)); }},
      // Async: it waits for the operation lock, which must not hold the command thread.
      {"clear_shader_cache", Mode::async,
       [](const Invocation& c) {
         return with_args<Config>(c, {"config"},
                                  [&](Config config) { return clear_shader_cache(c.state, config); });
       }},
      {"prepare_status", Mode::async,
       [](const Invocation& c) {
         return with_args<Config>(c, {"config"}, [&](Config config) -> Reply {
           auto state = shader_prepare_state(c.state.data_folder, config);
           // A braced pair whose first item is a string makes the JSON library build an object, so
           // the page gets {"state":…} and not an array.
           return Json{{"state", shader_prepare_state_json(state)}};
         });
       }},
      {"recommend", Mode::async,
       [](const Invocation& c) {
         return with_args<Config, Text>(c, {"config", "action"}, [&](Config config, Text action) {
           return recommend(c.state, config, action);
         });
       }},
      {"fg_tools", Mode::async,
       [](const Invocation& c) {
         return with_args<Config>(c, {"config"},
                                  [&](Config config) -> Reply { return fg_tools(c.state, config); });
       }},

      // The window and the desktop.
      {"hardware_info", Mode::sync,
       [](const Invocation&) -> Reply { return hardware_info_to_json(probe_hardware()); }},
      {"window_is_foreground", Mode::sync,
       [](const Invocation& c) { return to_reply(is_window_foreground(c.window)); }},
      {"open_link", Mode::sync,
       [](const Invocation& c) {
         return with_args<Text>(c, {"name"}, [](const Text& name) { return open_link(name); });
       }},

      // PC setup and diagnostics.
      {"open_logs", Mode::sync,
       [](const Invocation& c) {
         // The archive is optional, and open_logs receives an empty optional when there is none,
         // which is different from an empty text.
         return with_args<OptText>(c, {"archive"}, [&](const OptText& archive) {
           return diagnostics::open_logs(c.state, archive);
         });
       }},
      {"copy_info", Mode::async,
       [](const Invocation& c) {
         return with_args<Config, bool>(c, {"config", "diagnostic"}, [&](Config config, bool diagnostic) {
           // The machine is probed while the arguments are being prepared, so the probe is over
           // before copy_info itself begins.
           return diagnostics::copy_info(c.state, config, diagnostic, machine_picture());
         });
       }},
      {"save_logs", Mode::async,
       [](const Invocation& c) {
         return with_args<Config, bool>(c, {"config", "diagnostic"}, [&](Config config, bool diagnostic) {
           return diagnostics::save_logs(c.state, config, diagnostic, machine_picture());
         });
       }},
      {"check_game_files", Mode::async,
       [](const Invocation& c) {
         return with_args<Config>(c, {"config"}, [&](Config config) {
           return diagnostics::check_game_files(c.app, c.state, config);
         });
       }},
      {"cancel_game_files_check", Mode::sync,
       [](const Invocation& c) -> Reply {
         // The asynchronous check works on its own copy of the state, but the copies share this
         // flag, so setting it here reaches a check on the pool. The command has to stay
         // synchronous to need no pool thread, since all of them may be busy.
         c.state.game_files_cancel->exchange(true);
         // JSON null is a success, sent as {"ok":true,"value":null}. It says that the flag was
         // set, not that a check was running or has ended.
         return Json(nullptr);
       }},
      {"pc_checks", Mode::async,
       [](const Invocation& c) {
         // ConfigArg is a second name for Config, so this input is decoded exactly as in the rows
         // that write Config.
         return with_args<ConfigArg, Text, Text>(
             c, {"config", "console", "texture"}, [&](Config config, Text console, Text texture) {
               return to_reply(pcsetup::pc_checks(c.state, config, console, texture));
             });
       }},
      {"pc_fix", Mode::async,
       [](const Invocation& c) {
         return with_args<ConfigArg, Text>(c, {"config", "id"}, [&](Config config, Text id) {
           return to_reply(pcsetup::pc_fix(c.state, config, id));
         });
       }},

      // Mods, runtimes and saves.
      // Async: it waits for the settings lock and copies for long, which must not hold the
      // command thread; its answer still comes after the copy.
      {"import_saves", Mode::async,
       [](const Invocation& c) {
         // Both inputs are paths, so the compiler would accept them in the wrong order. The source
         // comes first and the data folder second, in the keys, the lambda and the call alike.
         return with_args<Path, Path>(c, {"source", "dataDir"}, [&](Path source, Path data_dir) {
           return pcsetup::import_saves(c.state, source, data_dir);
         });
       }},
      {"open_mod_page", Mode::sync,
       [](const Invocation& c) {
         return with_args<Text>(c, {"id"}, [](const Text& id) { return mods::open_mod_page(id); });
       }},
      {"find_saves", Mode::async,
       [](const Invocation& c) {
         // Only dataDir is a plain path; the other two may be empty optionals. As they share one
         // type, their order has to be kept by hand.
         return with_args<Path, OptPath, OptPath>(
             c, {"dataDir", "gameDir", "extra"}, [&](Path data_dir, OptPath game_dir, OptPath extra) -> Reply {
               return pcsetup::find_saves(c.state, data_dir, game_dir, extra);
             });
       }},
      {"current_save", Mode::async,
       [](const Invocation& c) {
         return with_args<Path>(c, {"dataDir"}, [](Path data_dir) -> Reply { return pcsetup::current_save(data_dir); });
       }},
      {"mods_status", Mode::async,
       [](const Invocation& c) {
         return with_args<Path>(c, {"taverinExe"}, [&](const Path& exe) { return mods::mods_status(c.state, exe); });
       }},
      {"install_mod", Mode::async,
       [](const Invocation& c) {
         return with_args<Path, Text>(c, {"taverinExe", "id"}, [&](const Path& exe, const Text& id) {
           return mods::install_mod(c.app, c.state, exe, id);
         });
       }},
      {"remove_mod", Mode::async,
       [](const Invocation& c) {
         return with_args<Path, Text>(c, {"taverinExe", "id"}, [&](const Path& exe, const Text& id) {
           return mods::remove_mod(c.state, exe, id);
         });
       }},
      {"runtime_status", Mode::async,
       [](const Invocation& c) {
         return with_args<Path>(c, {"taverinExe"}, [](Path exe) { return runtimes::runtime_status(exe); });
       }},
      {"install_runtimes", Mode::async,
       [](const Invocation& c) {
         // The id is optional here, while import_runtime and remove_runtime take a plain text and
         // so work on one named runtime.
         return with_args<Path, OptText>(c, {"taverinExe", "id"}, [&](Path exe, OptText id) {
           return runtimes::install_runtimes(c.app, c.state, exe, id);
         });
       }},
      {"import_runtime", Mode::async,
       [](const Invocation& c) {
         // The files come as a list, so one call can bring several of them for a single runtime
         // id.
         return with_args<Path, Text, std::vector<Path>>(
             c, {"taverinExe", "id", "files"}, [&](Path exe, Text id, std::vector<Path> files) {
               return runtimes::import_runtime(c.app, c.state, exe, id, files);
             });
       }},
      {"remove_runtime", Mode::async,
       [](const Invocation& c) {
         return with_args<Path, Text>(c, {"taverinExe", "id"}, [&](Path exe, Text id) {
           return runtimes::remove_runtime(c.state, exe, id);
         });
       }},

      // Benchmark.
      {"benchmark_history", Mode::sync,
       [](const Invocation& c) -> Reply { return benchmark::benchmark_history(c.state); }},
      {"stop_benchmark", Mode::sync,
       [](const Invocation& c) -> Reply {
         // This only raises the stop flag in the shared benchmark state and answers at once,
         // without waiting for the run. The start_benchmark call gets its own reply when its body
         // returns.
         c.state.benchmark->stop.store(1);
         return Json(nullptr);
       }},
      {"start_benchmark", Mode::async,
       [](const Invocation& c) {
         return with_args<ConfigArg, BenchmarkRequest>(
             c, {"config", "request"}, [&](Config config, BenchmarkRequest request) {
               return to_reply(benchmark::start_benchmark(c.state, config, request));
             });
       }},
      {"save_benchmark_report", Mode::async,
       [](const Invocation& c) {
         // The picture arrives as plain bytes in a vector, not as text, so it needs no valid
         // UTF-8.
         return with_args<std::vector<std::uint8_t>>(c, {"png"}, [&](std::vector<std::uint8_t> png) {
           return benchmark::save_benchmark_report(c.app, png);
         });
       }},

      // Installation and updates.
      {"self_install_target", Mode::sync,
       [](const Invocation& c) {
         return with_args<Path>(c, {"dir"}, [&](const Path& dir) { return selfinstall::self_install_target(c.state, dir); });
       }},
      {"check_update", Mode::async,
       [](const Invocation& c) { return to_reply(updater::check_update(c.state)); }},
      {"install_update", Mode::async,
       [](const Invocation& c) {
         return with_args<Path>(c, {"taverinExe"}, [&](Path exe) {
           return updater::install_update(c.app, c.state, exe);
         });
       }},
      {"self_install", Mode::async,
       [](const Invocation& c) {
         return with_args<Path>(c, {"dir"}, [&](const Path& dir) { return selfinstall::self_install(c.app, c.state, dir); });
       }},
      {"finish_self_install", Mode::async,
       [](const Invocation&) { return to_reply(selfinstall::finish_self_install()); }},
      {"create_shortcuts", Mode::async,
       [](const Invocation&) { return to_reply(selfinstall::create_shortcuts()); }},
  };
  return table;
}

// The names are compared exactly, case included, and the first match wins, so a second row with
// the same name would never be reached.
const CommandSpec* find_command(std::string_view name) {
  // The loop variable must stay a reference: with a copy, the address returned below would point
  // to an object that is gone after the loop.
  for (const auto& spec : command_table()) {
    if (spec.name == name) return &spec;
  }
  // Null means the name is no command, so callers must test the pointer before using the row.
  return nullptr;
}

}  // namespace velmo
