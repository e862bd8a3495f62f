/*
 * Packs the logs for support in two attempts. It first collects the launcher's own entries, then
 * runs the core's zip-logs command, finds the archive path in its output and appends the entries
 * to that file once it has passed the checks. If any of this fails, the reason is kept as a
 * warning and a separate archive with the launcher's entries alone is written to the logs folder.
 * Only a failure of that second attempt is returned as an error.
 */
#include "diagnostics/log_archive.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "diagnostics/game_files_check.hpp"
#include "main/file_helpers.hpp"
#include "main/text.hpp"
#include "main/zip_writer.hpp"
#include "platform/file.hpp"
#include "process/clock.hpp"
#include "process/core_subcommands.hpp"
#include "settings/settings_ini.hpp"
#include "settings/validation.hpp"

namespace velmo::diagnostics {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kZippedPrefix = "Logs zipped (";

// A whole file as UTF-8 text; none when it is missing, unreadable or not UTF-8.
std::optional<std::string> read_utf8_file(const fs::path& path) {
  if (!is_regular_file_at(path)) return std::nullopt;
  auto text = read_text_or_empty(path);
  if (!text) return std::nullopt;
  return std::move(*text);
}

// The archive the core's output names, from its "Logs zipped (…): <path>" line.
std::optional<std::string> printed_archive(std::string_view out) {
  const std::string text = to_valid_utf8(out);
  for (std::string_view line : split_lines(text)) {
    std::string_view trimmed = trim_unicode(line);
    if (!trimmed.starts_with(kZippedPrefix)) continue;
    // In "Logs zipped (3 files): C:\a.zip" the search starts behind the opening bracket, finds "):
    // " and takes what follows its three characters.
    size_t sep = trimmed.find("): ", kZippedPrefix.size());
    // A line with the prefix but without the separator or a path is passed over, and the next one
    // is tried.
    if (sep == std::string_view::npos) continue;
    std::string_view path = trim_unicode(trimmed.substr(sep + 3));
    if (!path.empty()) return std::string(path);
  }
  return std::nullopt;
}

std::string first_error_line(std::string_view err) {
  const std::string text = to_valid_utf8(err);
  auto lines = split_lines(text);
  // The result goes into an error sentence, so silence on the error stream still needs some words.
  return lines.empty() ? "no message" : std::string(lines.front());
}

// Compares whole path parts, not text: "D:\data2\a.zip" is not within "D:\data", though its text
// begins the same. `file` must already be canonical, since only the folder is resolved here.
bool within(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  // The weak form also accepts a folder that does not exist yet. One that cannot be resolved
  // contains nothing.
  fs::path top = fs::weakly_canonical(folder, ec);
  if (ec || top.empty()) return false;
  auto [f, t] = std::mismatch(file.begin(), file.end(), top.begin(), top.end());
  // A trailing separator leaves an empty last part.
  return t == top.end() || (std::next(t) == top.end() && t->empty());
}

// The launcher rewrites the file the core names, so it must be the core's archive where the
// core keeps its logs: a regular file (not a link) ending in ".zip" that starts as a ZIP does,
// inside one of the folders given. Why not, otherwise.
std::optional<std::string> refuse_archive(const fs::path& path, const std::vector<fs::path>& folders) {
  platform::EntryInfo info;
  if (platform::entry_info(path, info) || info.kind != platform::EntryInfo::Kind::file) {
    return "it is not a plain file";
  }
  if (!equals_ignore_ascii_case(extension_of(path_text(path.filename())), "zip")) {
    return "it is not a .zip file";
  }
  platform::File file;
  std::byte head[4]{};
  size_t got = 0;
  // A ZIP begins with "PK" and then 3, 4 for its first entry, or 5, 6 when it has no entries. A
  // file shorter than four bytes is refused as well.
  if (platform::File::open_read(path, file) || file.read(head, got) || got != 4 ||
      std::to_integer<char>(head[0]) != 'P' || std::to_integer<char>(head[1]) != 'K' ||
      !((head[2] == std::byte{3} && head[3] == std::byte{4}) ||
        (head[2] == std::byte{5} && head[3] == std::byte{6}))) {
    return "it is not a ZIP archive";
  }
  file.close();
  std::error_code ec;
  // Resolves links among the parent folders, so the archive is judged by where it really lies and
  // not by the path it was named with.
  fs::path canonical = fs::canonical(path, ec);
  if (ec) return "it cannot be read";
  for (const auto& folder : folders) {
    if (within(canonical, folder)) return std::nullopt;
  }
  return "it lies outside the core's and the launcher's data folders";
}

struct CoreArchive {
  fs::path path;
};

// Asks the core to pack its logs; the archive it names, or why there is none.
Result<CoreArchive> core_archive(const Config& config, const fs::path& data_folder,
                                 const LogsSeams& seams) {
  if (auto s = validate_path("taverinExe", config.paths.taverinExe); !s) return fail(s.error());
  const fs::path exe = utf8_path(config.paths.taverinExe);
  // The parent serves as the working folder and as the base of a relative archive path, so a bare
  // file name is not enough.
  if (!exe.has_parent_path()) return fail("The TAVERIN executable needs a parent directory");
  const fs::path folder = exe.parent_path();

  CoreCommand command;
  command.program = exe;
  command.args = {"zip-logs"};
  command.working_dir = folder;
  // These entries without a value go in before the folders chosen in the settings, so the names
  // the launcher sets itself come after them.
  for (const auto& name : seams.environment.inherited_names) {
    if (is_taverin_name(name)) command.env.push_back({name, std::nullopt});
  }
  command.set_env("NO_COLOR", "1");
  std::optional<fs::path> core_data;
  // Only a data folder that passes its check is given to the core, and only then does it count
  // below as a place where the archive may lie.
  if (check_data_dir(config.paths.dataDir)) {
    core_data = utf8_path(config.paths.dataDir);
    command.set_env("TAVERIN_DATA_DIR", config.paths.dataDir);
  }
  if (auto cache = effective_cache_dir(config); !cache.empty()) {
    command.set_env("TAVERIN_CACHE_DIR", path_text(cache));
  }

  SubcommandLimits limits;
  limits.timeout = seams.core_timeout;
  auto result = run_core_subcommand(command, limits);
  if (auto* error = std::get_if<Error>(&result)) {
    return fail(std::move(*error).context("Starting taverin.exe zip-logs"));
  }
  if (std::holds_alternative<SubcommandTimedOut>(result)) {
    // The limit is shown in whole seconds: the default of 120,000 ms reads as "120 s".
    return fail(fmt::format("taverin.exe zip-logs made no zip (no answer within {} s)",
                            std::chrono::duration_cast<std::chrono::seconds>(seams.core_timeout).count()));
  }
  const auto& output = std::get<SubcommandOutput>(result);
  auto printed = printed_archive(output.out);
  fs::path archive = printed ? utf8_path(*printed) : fs::path();
  // The core ran in `folder`, so a relative path it prints is meant from there; the launcher's
  // current folder may be another.
  if (printed && archive.is_relative()) archive = folder / archive;
  // A failing exit code refuses the archive even if its path was printed and the file exists.
  if (!printed || output.exit_code != 0 || !is_regular_file_at(archive)) {
    return fail(fmt::format("taverin.exe zip-logs made no zip ({})", first_error_line(output.err)));
  }
  // The launcher's logs folder is always accepted; the other two only when they are known.
  std::vector<fs::path> folders = {data_folder / "logs"};
  if (core_data) folders.push_back(*core_data);
  if (seams.core_user_folder) folders.push_back(*seams.core_user_folder);
  if (auto why = refuse_archive(archive, folders)) {
    return fail(fmt::format("taverin.exe zip-logs named {}, which the launcher does not add to: {}",
                            *printed, *why));
  }
  return CoreArchive{archive};
}

// Takes the entries by value and moves their bytes out. `build_logs_zip` passes a copy for the
// core's archive, because it needs the same entries again if that fails, and gives up the
// originals only for its own.
Status write_entries(ZipWriter& zip, std::vector<LogsEntry> entries) {
  for (auto& [name, bytes] : entries) {
    if (auto s = zip.add(name, std::move(bytes)); !s) return s;
  }
  // Reached only when each entry was added; after a failed add the archive is not finished.
  return zip.finish();
}

}  // namespace

nlohmann::ordered_json save_logs_result_to_json(const SaveLogsResult& r) {
  nlohmann::ordered_json j;
  j["path"] = path_text(r.path);
  j["warning"] = r.warning ? nlohmann::ordered_json(*r.warning) : nlohmann::ordered_json(nullptr);
  return j;
}

LogsSeams real_logs_seams(PcInfoSources sources) {
  LogsSeams s;
  s.sources = std::move(sources);
  s.environment = launcher_environment();
  s.unix_seconds = [] { return Clock::system().unix_seconds(); };
  if (auto folder = core_appdata_file("")) s.core_user_folder = folder->parent_path();
  return s;
}

std::optional<std::string> launcher_log_tail(const fs::path& log) {
  std::ifstream in(log, std::ios::binary);
  if (!in) return std::nullopt;
  in.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(std::streamoff(in.tellg()));
  // A log of 10 MiB is read from 2 MiB on; one of exactly 8 MiB is read whole and loses no line.
  const bool cut = size > kLogTailBytes;
  in.seekg(static_cast<std::streamoff>(cut ? size - kLogTailBytes : 0), std::ios::beg);
  // Also catches a failed size query, since a stream in a failed state refuses the seek.
  if (!in) return std::nullopt;
  std::string bytes(static_cast<size_t>(cut ? kLogTailBytes : size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The log may have become shorter since its size was taken; without this the text would end in
  // zero bytes.
  bytes.resize(static_cast<size_t>(in.gcount()));
  if (in.bad()) return std::nullopt;
  std::string text = to_valid_utf8(bytes);
  if (cut) {
    // The tail most likely starts inside a line, perhaps inside a character, so everything up to
    // the first line feed goes. A tail without any line feed is kept whole.
    size_t lf = text.find('\n');
    if (lf != std::string::npos) text.erase(0, lf + 1);
  }
  return redact_user_names(text);
}

std::vector<LogsEntry> launcher_log_entries(const Config& config, const fs::path& data_folder,
                                            bool diagnostic, const LogsSeams& seams) {
  const fs::path logs = data_folder / "logs";
  std::vector<LogsEntry> entries;
  entries.emplace_back("launcher/info.txt", build_pc_info_text(config, data_folder, diagnostic, seams.sources));
  if (auto tail = launcher_log_tail(logs / "launcher.log")) {
    entries.emplace_back("launcher/launcher.log", std::move(*tail));
  }
  // Either file may be absent, as when no full check has finished yet; it is then left out without
  // a word.
  for (const fs::path& file : {logs / kGameFilesReport, data_folder / "launcher-stats.json"}) {
    if (auto text = read_utf8_file(file)) {
      entries.emplace_back("launcher/" + path_text(file.filename()), redact_user_names(*text));
    }
  }
  return entries;
}

Result<SaveLogsResult> build_logs_zip(const Config& config, const fs::path& data_folder,
                                      bool diagnostic, const LogsSeams& seams) {
  auto entries = launcher_log_entries(config, data_folder, diagnostic, seams);

  auto core = core_archive(config, data_folder, seams);
  // Holds the reason why the core's archive was not used; it becomes the warning of the result.
  std::string why;
  if (core) {
    // A file the core named that is no whole ZIP (cut short, say) still leaves the player an
    // archive: the launcher's own, as when the core names none.
    auto zip = ZipWriter::append_to(core->path);
    if (!zip) {
      why = std::move(zip.error()).context(fmt::format("Reading {}", display_path(core->path))).text();
    } else if (auto s = write_entries(*zip, entries); !s) {
      why = std::move(s.error()).context(fmt::format("Writing {}", display_path(core->path))).text();
    } else {
      // The one way out without a warning: the core's logs and the launcher's entries are in the
      // same file.
      return SaveLogsResult{core->path, std::nullopt};
    }
  } else {
    why = core.error().text();
  }

  const fs::path logs = data_folder / "logs";
  std::error_code ec;
  fs::create_directories(logs, ec);
  // From here on there is nothing left to fall back on, so errors go to the caller.
  if (ec) return fail(Error::from(ec));
  // At 1,700,000,000 seconds the name is "taverin-logs-1700000000-launcher.zip".
  const fs::path path = logs / fmt::format("taverin-logs-{}-launcher.zip", seams.unix_seconds());
  auto zip = ZipWriter::create(path);
  if (!zip) return fail(std::move(zip.error()));
  if (auto s = write_entries(*zip, std::move(entries)); !s) return fail(std::move(s.error()));
  return SaveLogsResult{path, std::move(why)};
}

}  // namespace velmo::diagnostics
