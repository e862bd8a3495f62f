/*
 * Works a benchmark request from the page's JSON to the finished runs. start_benchmark decodes it,
 * start_benchmark_job takes the operation lock and sets the flags, and run_benchmark checks the
 * input, prepares the tool and builds a settings folder for each variant. run_once then starts the
 * tool for one repeat and records it in a run folder of its own, before and after, so the history
 * can show a run in progress. The stop flag is looked at between runs and handed to the tool's
 * runner. An error returned by run_once ends the series.
 */
#include "benchmark/run_benchmark.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include "benchmark/benchmark_commands.hpp"
#include "benchmark/variant_plan.hpp"
#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "platform/process.hpp"
#include "process/core_command.hpp"
#include "process/core_subcommands.hpp"
#include "settings/settings_ini.hpp"
#include "settings/validation.hpp"

namespace velmo::benchmark {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNote = 500;

// Counts code points, not bytes, by skipping UTF-8 continuation bytes, whose top bits are 10. "é"
// is C3 A9: C3 counts, A9 does not, so the result is 1.
std::size_t scalar_count(std::string_view utf8) {
  return static_cast<std::size_t>(std::ranges::count_if(
      utf8, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

bool stop_asked(const BenchmarkFlags& flags) { return flags.stop.load(std::memory_order_relaxed) != 0; }

// Each path goes to the tool as one argument, as UTF-8 text.
std::string arg(const fs::path& p) { return path_text(p); }

// The tool's whole command line for one run.
std::vector<std::string> tool_arguments(const fs::path& track_file, const fs::path& core_exe,
                                        const fs::path& game_exe, const fs::path& settings_dir,
                                        const fs::path& run_folder, const fs::path& cache,
                                        const LaunchOptions& launch) {
  std::vector<std::string> args = {
      "--track", arg(track_file), "--executable", arg(core_exe), "--game", arg(game_exe),
      "--title-settings", arg(settings_dir), "--runs", arg(run_folder), "--cache", arg(cache),
      "--no-inject", "--load-dlls-env", "TAVERIN_BENCHMARK_DLL", "--env-prefix", "TAVERIN_",
      "--startup-timeout", "900", "--arg=--console", "--arg=" + launch.console};
  // An unset budget adds no argument at all, which differs from passing zero.
  if (launch.streamBudget) {
    args.push_back("--arg=--stream-budget");
    args.push_back("--arg=" + std::to_string(*launch.streamBudget));
  }
  if (launch.cardBudget) {
    args.push_back("--arg=--card-budget");
    args.push_back("--arg=" + std::to_string(*launch.cardBudget));
  }
  return args;
}

// What stays the same for the whole request. It holds references only, so it must not outlive the
// locals of run_benchmark.
struct RunContext {
  const fs::path& benchmarks;
  const fs::path& tool_folder;
  const fs::path& track_file;
  const fs::path& core_exe;
  const fs::path& game_exe;
  const std::string& batch;
  const Request& request;
  const BenchmarkFlags& flags;
  const BenchmarkSeams& seams;
};

// What stays the same for the repeats of one variant. It refers to locals of one turn of the plan
// loop and is valid only within it.
struct PlanRun {
  const VariantPlan& plan;
  std::uint64_t index;
  const CoreCommand& core;
  const SettingValues& written;
  const fs::path& settings_dir;
  const fs::path& cache;
};

// One run of the tool, recorded before and after. The warmed flag is the plan's, updated by a
// warm-up run.
Status run_once(const RunContext& c, const PlanRun& p, std::uint64_t repeat, bool& warmed) {
  // Made directly in `benchmarks`, not in the temporary series folder, so the run outlives the
  // request.
  auto made = create_new_folder(c.benchmarks, "run-");
  if (!made) return fail(std::move(made.error()));
  const fs::path run_folder = std::move(*made);

  platform::ChildSpec tool = hidden_command(c.tool_folder / "nevrel.exe");
  Metadata meta;
  // The settings it answers with go into the record, so the history shows what this run used.
  meta.settings = apply_variant_settings(tool, p.core, p.plan.config, p.written, run_changes(p.plan));
  tool.working_dir = c.tool_folder;
  tool.output_files = platform::ChildSpec::OutputFiles{run_folder / "runner.log", run_folder / "runner-errors.log"};
  for (const auto& file : {tool.output_files->out, tool.output_files->err}) {
    // Created or emptied now, so that a run's logs never hold an older run's lines.
    if (auto made_file = write_file_atomically(file, std::string_view()); !made_file) return made_file;
  }
  tool.env.push_back({"TAVERIN_LUA", "0"});
  tool.env.push_back({"TAVERIN_NO_MODS", "1"});
  for (const char* name : {"TAVERIN_BENCHMARK_DLL", "BENCHMARK_BOOT_FALLBACK", "NEVREL_SCOUT"}) {
    tool.env.push_back({name, std::nullopt});
  }
  tool.args = tool_arguments(c.track_file, c.core_exe, c.game_exe, p.settings_dir, run_folder, p.cache,
                             p.plan.config.launch);

  meta.batch = c.batch;
  meta.variant = p.index;
  meta.repeat = repeat;
  // Repeat 0 is the warm-up; measured repeats count from 1.
  meta.warmup = repeat == 0;
  // The state before this run: a warm-up's own record says false, and the repeats after it say
  // true only if it completed.
  meta.warmed = warmed;
  meta.started = unix_now_secs();
  meta.track = c.request.track;
  meta.note = c.request.note;
  // Written before the tool starts. If the launcher dies during the run, this status stays on disk
  // and the history shows it as interrupted.
  meta.status = "running";
  meta.velmo = VELMO_VERSION;
  meta.nevrel = kNevrelVersion;
  if (auto written = write_run_metadata(run_folder, meta); !written) return written;

  Status ran = run_tool_in_job(tool, c.flags, c.seams.poll);
  auto found = find_run_report(run_folder);
  const std::uint64_t now = unix_now_secs();
  // A clock set back during the run gives 0 instead of an unsigned wrap to a huge number.
  meta.duration = now > meta.started ? now - meta.started : 0;
  if (found) meta.adapter = read_adapter_line(found->folder / "victory.log");
  // The stop is tested first, because a stopped tool may also return an error or leave no report,
  // and that must not be recorded as a failure.
  if (stop_asked(c.flags)) {
    meta.status = "cancelled";
  } else if (!ran) {
    meta.status = "failed";
    meta.message = ran.error().text();
  } else if (!found) {
    meta.status = "failed";
    meta.message = "Nevrel produced no report. See the run's runner-errors.log.";
  } else {
    const std::string& s = found->report.status;
    // A status outside these three is recorded as failed, while the report's reason is kept as the
    // message.
    meta.status = (s == "complete" || s == "cancelled" || s == "contaminated") ? s : "failed";
    meta.message = found->report.reason;
  }
  // Only after meta.warmed was taken, so this result counts for the following repeats alone.
  if (repeat == 0) warmed = meta.status == "complete";
  if (auto written = write_run_metadata(run_folder, meta); !written) return written;
  // The tool's error goes to the caller only once the record is complete. A missing or failed
  // report leaves `ran` as it was, so the series can go on with the next repeat.
  return ran;
}

}  // namespace

std::uint64_t unix_now_secs() {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  // A clock before 1970 gives 0, as the record holds an unsigned number.
  return secs > 0 ? static_cast<std::uint64_t>(secs) : 0;
}

// Called twice for each run; the second call replaces the "running" record with the final one.
Status write_run_metadata(const fs::path& run_folder, const Metadata& metadata) {
  return write_file_atomically(run_folder / "velmo.json", metadata_json(metadata).dump(2) + "\n");
}

// Gives the text after the lead of the first line that also holds "(vendor ". Lines with the lead
// alone are passed over. A line that is not UTF-8 ends the search with nothing, even if a match
// would follow.
std::optional<std::string> read_adapter_line(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  static constexpr std::string_view kLead = "gpu            ";  // "gpu" and twelve spaces
  std::vector<char> buffer(8 * 1024);
  in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  for (std::string line; std::getline(in, line);) {
    // getline leaves the carriage return of a Windows line ending in place.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!is_valid_utf8(line)) return std::nullopt;
    if (line.size() >= kLead.size() && line.starts_with(kLead)) {
      std::string rest = line.substr(kLead.size());
      if (rest.find("(vendor ") != std::string::npos) return rest;
    }
  }
  return std::nullopt;
}

Status run_benchmark(const fs::path& data_folder, const Config& config, const Request& request,
                     const BenchmarkFlags& flags, const BenchmarkSeams& seams) {
  // The checks from here on run before the tool is prepared or any folder is made, so a refused
  // request leaves nothing behind.
  const TrackRow* track = find_track(seams.tracks, request.track);
  if (!track) return fail("Unknown Nevrel track");
  if ((request.repeats != 1 && request.repeats != 3 && request.repeats != 5) || request.variants.size() > 3) {
    return fail("Invalid benchmark series");
  }
  if (scalar_count(request.note) > kMaxNote) return fail("The benchmark note is too long");
  if (auto valid = validate_config(config); !valid) return valid;
  auto plans = build_variant_plans(config, request);
  if (!plans) return fail(std::move(plans.error()));

  if (config.paths.taverinExe.empty()) return fail("cannot make an empty path absolute");
  std::error_code ec;
  const fs::path core_exe = fs::absolute(utf8_path(config.paths.taverinExe), ec);
  if (ec) return fail(Error::from(ec));
  const fs::path game_exe = fs::absolute(utf8_path(config.paths.gameDir) / "game_scarlett_master.exe", ec);
  if (ec) return fail(Error::from(ec));
  if (auto valid = validate_path("taverinExe", path_text(core_exe)); !valid) return valid;
  if (!core_exe.has_parent_path()) return fail("The TAVERIN executable needs a parent directory");
  const fs::path core_folder = core_exe.parent_path();
  if (auto valid = check_data_dir(config.paths.dataDir); !valid) return valid;
  // Read once, so every variant starts from the same text even if the player's settings change
  // during the series.
  auto base_settings = read_text_or_empty(settings_ini_path(utf8_path(config.paths.dataDir)));
  if (!base_settings) return fail(std::move(base_settings.error()));

  auto tool_folder = ensure_benchmark_tool(data_folder, seams.tool_source);
  if (!tool_folder) return fail(std::move(tool_folder.error()));
  if (!is_set(track->folder)) {
    return fail(fmt::format("This build does not know which folder of Nevrel holds the track {}", track->id));
  }
  const fs::path track_file = *tool_folder / utf8_path(track->folder) / (track->id + ".toml");
  if (!fs::is_regular_file(track_file, ec)) {
    return fail(fmt::format("Nevrel track is missing: {}", display_path(track_file)));
  }

  const fs::path benchmarks = data_folder / "benchmarks";
  fs::create_directories(benchmarks, ec);
  if (ec) return fail(in_context(texts::creating_folder, benchmarks)(Error::from(ec)));
  // Removed with everything in it however the request ends.
  auto series = TempFolder::create_in(benchmarks);
  if (!series) return fail(std::move(series.error()));
  // The series folder's name marks all runs of this request as one batch. It goes into JSON, hence
  // the conversion to valid UTF-8.
  const std::string batch = to_valid_utf8(path_text(series->path().filename()));
  if (batch.empty()) return fail("Invalid benchmark series directory");

  const RunContext context{benchmarks, *tool_folder, track_file, core_exe, game_exe,
                           batch,      request,      flags,      seams};
  for (std::uint64_t n = 0; n < plans->size(); ++n) {
    if (stop_asked(flags)) break;
    const VariantPlan& plan = (*plans)[n];
    const fs::path plan_folder = series->path() / std::to_string(n);
    const fs::path settings_file = settings_ini_path(plan_folder);
    // The base text must be there first, because the variant's changes are written on top of it.
    // The player's own file is not touched.
    if (auto written = write_file_atomically(settings_file, *base_settings); !written) return written;
    auto written = write_game_settings(plan_folder, plan.changes);
    if (!written) return fail(std::move(written.error()));
    auto core = core_command(plan.config, core_folder, Kind::play, false);
    if (!core) return fail(std::move(core.error()));
    const fs::path cache_dir = effective_cache_dir(plan.config);
    // Without a cache setting the core's folder is used. A relative setting is joined to that
    // folder, while an absolute one replaces it, as the path operator does.
    const fs::path cache = cache_dir.empty() ? core_folder : core_folder / cache_dir;
    if (!settings_file.has_parent_path()) return fail("Missing settings directory");

    const PlanRun plan_run{plan, n, *core, *written, settings_file.parent_path(), cache};
    bool warmed = false;
    // With a warm-up and 3 repeats r runs 0, 1, 2, 3, which makes four runs; without one it starts
    // at 1 and makes three.
    for (std::uint64_t r = request.warmup ? 0 : 1; r <= request.repeats; ++r) {
      if (stop_asked(flags)) break;
      if (auto ran = run_once(context, plan_run, r, warmed); !ran) return ran;
    }
  }
  // A stopped series ends here too: stopping between runs is no error.
  return {};
}

Status start_benchmark_job(Launcher state, const Config& config, const Request& request,
                           const BenchmarkSeams& seams) {
  // Taken before the checks below and held until the return, so no other holder of this lock can
  // start in between.
  auto lock = take_operation_lock(state, Operation::benchmark);
  if (!lock) return fail(std::move(lock.error()));
  if (operation_running(*state.process) || state.game_files_running->load()) {
    return fail("Wait for the game or file check to finish before starting Nevrel.");
  }
  if (shader_prepare_state(state.data_folder, config, seams.probe) != ShaderPrepareState::prepared) {
    return fail("Prepare the shaders before starting Nevrel.");
  }
  BenchmarkFlags& flags = *state.benchmark;
  // Cleared before the run starts, since a stop left from an earlier request would end this one at
  // once.
  flags.stop.store(0);
  flags.running.store(1);
  Status result = run_benchmark(state.data_folder, config, request, flags, seams);
  flags.running.store(0);
  return result;
}

Status start_benchmark(Launcher state, const Config& config, const BenchmarkRequest& request) {
  auto decoded = decode_request(request.value);
  if (!decoded) return fail(std::move(decoded.error()));
  return start_benchmark_job(std::move(state), config, *decoded);
}

}  // namespace velmo::benchmark
