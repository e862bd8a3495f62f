/*
 * Builds the command that starts the core from the player's configuration, in stages that grow
 * with the kind of run. A profile build stops after the program, the working folder and the fixed
 * variables; a shaders build goes on to the game, cache and data folders; a play build adds
 * components, the unlocker and the launch options. The first refused path ends the build with its
 * error. With `prepare` set, the build may also create the cache folder and write to settings.ini
 * and the unlocker's settings. The arguments of a play run come separately, from play_arguments.
 */
#include "process/core_command.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "settings/launch_options.hpp"
#include "settings/menu_options.hpp"
#include "settings/setting_specs.hpp"
#include "settings/settings_ini.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {


// The core finds its own shader-replace folder; only another folder is passed on.
bool is_cores_own_shader_folder(const std::string& configured, const fs::path& core_folder) {
  const fs::path own = core_folder / "shader-replace";
  std::error_code ea, eb;
  // Resolving both paths lets another spelling of the same folder, such as one through `..` or a
  // link, count as the core's own. canonical fails for a folder that does not exist; then the
  // plain texts are compared, ignoring ASCII letter case.
  fs::path a = fs::canonical(utf8_path(configured), ea);
  fs::path b = fs::canonical(own, eb);
  if (!ea && !eb) return a == b;
  return equals_ignore_ascii_case(configured, path_text(own));
}

std::string_view resolution_variable() {
  const SettingSpec* row = find_setting("resolution");
  if (row == nullptr || !row->variable) {
    // The built-in table lost its resolution row: a defect of this build, not of the player's.
    std::fputs("the settings table has no resolution variable\n", stderr);
    std::abort();
  }
  return *row->variable;
}

// Marks the unlocker's first-launch menu as shown, so that it does not cover the game.
// The player's file is replaced whole: a cut-short write never leaves half of it. A file that
// is there but cannot be read as UTF-8 text is left alone: rewriting it from nothing would throw
// away every other setting in it.
void mark_unlocker_settings(const fs::path& core_folder) {
  const fs::path file = core_folder / kMfgSettingsFile;
  std::string text;
  std::error_code ec;
  // A status that cannot be determined counts as a file that is there, so a failed read below
  // leaves without writing. Only a file known to be missing goes on with empty text, which yields
  // a new file holding just the marked section.
  if (fs::exists(file, ec) || ec) {
    auto bytes = read_file_bytes(file);
    if (!bytes || !is_valid_utf8(*bytes)) return;
    text = std::move(*bytes);
  }
  auto marked = mark_mfg_menu_shown(text);
  if (!marked) return;
  if (auto written = write_file_atomically(file, *marked); !written) {
    // The path is already in the message; the reason is what the context wraps.
    const Error& e = written.error();
    fmt::print(stderr, "could not write {}: {}\n", display_path(file),
               e.cause() != nullptr ? e.cause()->text() : e.text());
  }
}

}  // namespace

Result<CoreCommand> core_command(const Config& config, const fs::path& core_folder, Kind kind,
                                 bool prepare) {
  return core_command(config, core_folder, kind, prepare, launcher_environment());
}

Result<CoreCommand> core_command(const Config& config, const fs::path& core_folder, Kind kind,
                                 bool prepare, const CoreEnvironment& environment) {
  const Paths& paths = config.paths;
  const LaunchOptions& launch = config.launch;
  CoreCommand cmd;
  cmd.program = utf8_path(paths.taverinExe);
  cmd.working_dir = core_folder;
  // Removals go in first because the changes are applied in order: a removal placed after a set of
  // the same name would take the new value away again.
  for (const auto& name : environment.inherited_names) {
    if (is_taverin_name(name)) cmd.env.push_back({name, std::nullopt});
  }
  cmd.set_env("TAVERIN_LOG", "info");
  cmd.set_env("NO_COLOR", "1");
  cmd.set_env("VELMO_LAUNCHER", "1");
  // Profiling returns before any folder is checked, so it works while the game or data folder is
  // still unset.
  if (kind == Kind::profile) return cmd;

  if (auto s = validate_path("gameDir", paths.gameDir); !s) return fail(s.error());
  if (auto s = validate_path("cacheDir", paths.cacheDir); !s) return fail(s.error());
  bool pass_shader_replace = false;
  // The core's own folder skips validation as well as the variable, since the core finds it
  // without help.
  if (!paths.shaderReplace.empty() && !is_cores_own_shader_folder(paths.shaderReplace, core_folder)) {
    if (auto s = validate_path("shaderReplace", paths.shaderReplace); !s) return fail(s.error());
    pass_shader_replace = true;
  }
  if (prepare) {
    std::error_code ec;
    fs::create_directories(utf8_path(paths.cacheDir), ec);
    if (ec) return fail(Error::from(ec).context("Creating the shader cache directory"));
  }
  cmd.set_env("TAVERIN_GAME_DIR", paths.gameDir);
  cmd.set_env("TAVERIN_CACHE_DIR", path_text(effective_cache_dir(config)));
  if (pass_shader_replace) cmd.set_env("TAVERIN_SHADER_REPLACE", paths.shaderReplace);

  if (auto not_set = path_not_set_message("dataDir", paths.dataDir)) return fail(*not_set);
  if (auto s = check_data_dir(paths.dataDir); !s) return fail(s.error());
  cmd.set_env("TAVERIN_DATA_DIR", paths.dataDir);
  if (kind == Kind::shaders) return cmd;

  const fs::path game = utf8_path(paths.gameDir);
  const fs::path data = utf8_path(paths.dataDir);
  // Read before the resolution may be written into the same settings.ini.
  const auto language = launch_language(config.language, data);

  // The core folder is searched before the game's bin folder. DLSS and FSR fall back to their
  // place in the core folder, so their variables are set even when nothing was found; Streamline
  // and XeSS stay unset in that case.
  auto dlss = find_component_dir(core_folder, game, "dlss", "nvngx_dlss.dll");
  auto fsr = find_component_dir(core_folder, game, "fsr", "amd_fidelityfx_loader_dx12.dll");
  auto streamline = find_component_dir(core_folder, game, "streamline", "sl.interposer.dll");
  auto xess = find_component_dir(core_folder, game, "xess", "libxess_fg.dll");
  cmd.set_env("TAVERIN_DLSS_PATH", path_text(dlss.value_or(core_folder / "dlss")));
  cmd.set_env("TAVERIN_FSR_PATH", path_text(fsr.value_or(core_folder / "fsr")));
  if (streamline) cmd.set_env("TAVERIN_STREAMLINE_DIR", path_text(*streamline));
  if (xess) cmd.set_env("TAVERIN_XESS_PATH", path_text(*xess));

  // Three outcomes: an error for a refused configured path, an empty optional for no library, or
  // the path to load. Hence the double dereference below.
  auto unlocker = mfg_unlocker_dll(core_folder, game, config, streamline.has_value());
  if (!unlocker) return fail(unlocker.error());
  if (*unlocker) {
    cmd.set_env("TAVERIN_MFG_UNLOCKER", path_text(**unlocker));
    if (prepare) mark_unlocker_settings(core_folder);
  } else if (launch.useMfgUnlocker) {
    // The unlocker is wanted but no path came back, either because no file was found or because
    // Streamline is missing. The core then gets the bare switch instead of a path.
    cmd.set_env("TAVERIN_MFG_UNLOCKER", "1");
  } else if (!load_menu_options(data).contains("mfg_unlocker")) {
    // An explicit "0" is sent only when the menu options in the data folder have no mfg_unlocker
    // entry; with one, the variable stays unset.
    cmd.set_env("TAVERIN_MFG_UNLOCKER", "0");
  }

  // In a prepared build this call may write settings.ini. An empty result means that the variable
  // is not needed.
  if (auto resolution = keep_launch_resolution(launch.resolution, data, prepare)) {
    cmd.set_env(std::string(resolution_variable()), *resolution);
  }
  if (launch.dlssPreset != "default") cmd.set_env("TAVERIN_DLSS_PRESET", launch.dlssPreset);
  for (auto& [name, folder] : dlss_nr_env(core_folder, game)) cmd.set_env(name, folder);
  cmd.set_env("TAVERIN_SUBRENDER_WORKERS", std::to_string(unsigned{launch.subrenderWorkers}));
  if (launch.textureSharpness != "default") cmd.set_env("TAVERIN_MIP_BIAS", launch.textureSharpness);
  if (launch.dstorageCacheGb) {
    cmd.set_env("TAVERIN_DSTORAGE_CACHE_GB", std::to_string(*launch.dstorageCacheGb));
  }
  if (language) cmd.set_env("TAVERIN_LANGUAGE", *language);
  if (launch.displayMode == "windowed" || launch.displayMode == "borderless") {
    cmd.set_env("TAVERIN_DISPLAY_MODE", launch.displayMode);
  }
  if (launch.hdr == "on") cmd.set_env("TAVERIN_HDR", "1");

  // The player's own variables come last, so they win; the cache folder went its own way.
  for (auto& pair : parse_launch_options(launch.advanced)) {
    // effective_cache_dir has already taken the player's cache folder. Letting the pair through
    // here would allow an entry with an empty value to overwrite the configured folder set above.
    if (pair.name != "TAVERIN_CACHE_DIR") cmd.set_env(std::move(pair.name), std::move(pair.value));
  }
  return cmd;
}

std::vector<std::string> play_arguments(const Config& config) {
  const LaunchOptions& launch = config.launch;
  std::vector<std::string> args = {
      "run", path_text(utf8_path(config.paths.gameDir) / kGameExe), "--execute", "--console",
      launch.console};
  if (launch.streamBudget) {
    args.insert(args.end(), {"--stream-budget", std::to_string(*launch.streamBudget)});
  }
  if (launch.cardBudget) {
    args.insert(args.end(), {"--card-budget", std::to_string(*launch.cardBudget)});
  }
  // The separator is added even without an intro skip. With a stream budget of 8 and the skip on,
  // the list ends in `--stream-budget 8 -- -skipToIIS`; budgets must stay in front of the
  // separator.
  args.emplace_back("--");
  if (launch.skipIntro) args.emplace_back("-skipToIIS");
  return args;
}

std::optional<std::string> launch_language(std::string_view language, const fs::path& data_folder) {
  static constexpr std::string_view codes[] = {"en", "fr", "de", "es", "pt", "ru"};
  // The comparison is exact: "fr" passes, while "FR" or an unlisted code yields nothing and the
  // variable stays unset.
  if (std::find(std::begin(codes), std::end(codes), language) == std::end(codes)) {
    return std::nullopt;
  }
  auto values = load_game_settings(data_folder);
  // Settings that cannot be loaded count as holding no choice, so the launcher's language is still
  // passed on.
  if (values && values->contains("language")) return std::nullopt;  // the game's own choice wins
  return std::string(language);
}

// Returns a value only when the variable has to carry the resolution. "default" and a resolution
// already in the game's settings give nothing. A build without `prepare` returns the value and
// writes nothing; a prepared one stores it in settings.ini and returns nothing, or falls back to
// the variable when the write fails.
std::optional<std::string> keep_launch_resolution(std::string_view resolution,
                                                  const fs::path& data_folder, bool prepare) {
  if (resolution == "default") return std::nullopt;
  auto values = load_game_settings(data_folder);
  if (values && values->contains("resolution")) return std::nullopt;
  if (!prepare) return std::string(resolution);
  auto written = write_game_settings(data_folder, {{"resolution", std::string(resolution)}});
  if (written) return std::nullopt;
  fmt::print(stderr, "could not keep the resolution in settings.ini: {}\n", written.error().text());
  return std::string(resolution);
}

Result<std::optional<fs::path>> mfg_unlocker_dll(const fs::path& core_folder,
                                                 const fs::path& game_folder, const Config& config,
                                                 bool streamline_found) {
  const LaunchOptions& launch = config.launch;
  // Without Streamline the configured path is not even validated, so a bad one cannot stop the
  // start.
  if (!streamline_found || !launch.useMfgUnlocker) return std::optional<fs::path>();
  // A configured path replaces the search: if it is refused the build fails, and the two usual
  // places are not tried.
  if (!launch.mfgUnlocker.empty()) {
    if (auto s = validate_path("mfgUnlocker", launch.mfgUnlocker); !s) return fail(s.error());
    return std::optional<fs::path>(utf8_path(launch.mfgUnlocker));
  }
  for (const fs::path& candidate : {core_folder / "mfg" / "MFGUnlocker.dll",
                                    game_folder / "bin" / "mfg" / "MFGUnlocker.dll"}) {
    if (is_regular_file_at(candidate)) return std::optional<fs::path>(candidate);
  }
  return std::optional<fs::path>();
}

}  // namespace velmo
