/*
 * Loads the embedded list of expected game files, compares a game folder with it and words the
 * outcome for the user. The JSON text becomes a strict tree, then a raw document, then a flat list
 * that is parsed once and shared by all callers. The comparison looks at presence and size alone:
 * digests are checked for their form and carried along, but no file is hashed here. A skip set in
 * the launch options or the environment ends the status check before the disk is touched.
 */
#include "settings/game_files.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "main/text.hpp"
#include "platform/environment.hpp"
#include "settings/json_tree.hpp"
#include "settings/launch_options.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

using settings::JsonNode;
namespace jr = settings::json_read;
using Step = jr::Step;

struct RawEntry {
  std::optional<std::uint64_t> size;
  std::optional<std::string> sha256;
};

// null stands for a value this build does not know.
Step read_optional_text(const JsonNode& n, std::optional<std::string>& out) {
  if (n.type == JsonNode::Type::null) return {};
  std::string text;
  if (auto s = jr::text(n, text); !s) return s;
  out = std::move(text);
  return {};
}

Step read_entry(const JsonNode& n, RawEntry& e) {
  static constexpr std::array<std::string_view, 2> keys = {"size", "sha256"};
  std::array<bool, 2> seen{};
  // The index given to the handler is the key's place in `keys`, so the order of that array and
  // the branches below must change together.
  auto s = jr::record(n, "struct Entry", keys, [&](size_t i, const JsonNode& v) -> Step {
    seen[i] = true;
    return i == 0 ? jr::optional_whole(v, e.size) : read_optional_text(v, e.sha256);
  });
  if (!s) return s;
  // A key counts as seen even when its value is null: {"size": 5, "sha256": null} passes, while
  // {"size": 5} fails with a missing `sha256`.
  for (size_t i = 0; i < keys.size(); ++i) {
    if (!seen[i]) return jr::Fail(fmt::format("missing field `{}`{}", keys[i], jr::where(n)));
  }
  return {};
}

// The has_ flags tell a key that is absent from one that is null, which the empty optionals alone
// cannot do. `exe` needs no flag, because reading its text always fills it.
struct ManifestDoc {
  std::map<std::string, RawEntry> files;
  bool has_files = false;
  std::optional<std::string> exe;
  bool has_exe_size = false, has_exe_sha = false;
  std::optional<std::uint64_t> exe_size;
  std::optional<std::string> exe_sha;
};

Step read_doc(const JsonNode& n, ManifestDoc& d) {
  static constexpr std::array<std::string_view, 4> keys = {"files", "expected_exe",
                                                           "expected_exe_size",
                                                           "expected_exe_sha256"};
  auto s = jr::record(n, "struct ManifestDoc", keys, [&](size_t i, const JsonNode& v) -> Step {
    switch (i) {
      case 0: {
        if (v.type != JsonNode::Type::object) return jr::invalid_type(v, "a map");
        d.has_files = true;
        for (const auto& [name, value] : v.members) {
          // A fresh entry for each name means a repeated one is replaced whole, never merged with
          // the earlier one. The earlier one is still read in full, so an error in it fails the
          // manifest.
          RawEntry e;
          if (auto r = read_entry(value, e); !r) return r;
          d.files[name] = std::move(e);  // a repeated name keeps its last value
        }
        return {};
      }
      case 1: {
        std::string text;
        if (auto r = jr::text(v, text); !r) return r;
        d.exe = std::move(text);
        return {};
      }
      case 2:
        d.has_exe_size = true;
        return jr::optional_whole(v, d.exe_size);
      default:
        d.has_exe_sha = true;
        return read_optional_text(v, d.exe_sha);
    }
  });
  if (!s) return s;
  // Only `files` is required. Without all three expected_exe keys, the parser simply adds no extra
  // entry.
  if (!d.has_files) return jr::Fail("missing field `files`" + jr::where(n));
  return {};
}

bool is_hex64(std::string_view s) {
  return s.size() == 64 && std::all_of(s.begin(), s.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

// Checks each part between slashes and refuses empty ones and "..". So "data/a.bin" passes, while
// "", "/a", "a//b", "a/" and "../a" fail. It splits at '/' alone and does not look for
// backslashes.
bool is_safe_name(std::string_view name) {
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    std::string_view part =
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

std::optional<std::string> lower_digest(const std::optional<std::string>& d) {
  if (!d) return std::nullopt;
  return ascii_lower(*d);
}

}  // namespace

// Entries come out in the sorted order of their names in the JSON, because the document keeps them
// in a map; an executable added from the expected_exe keys comes last. One bad entry fails the
// whole manifest.
Result<GameFiles> parse_game_files_manifest(std::string_view text) {
  constexpr std::string_view context = "Reading the game files manifest";
  auto tree = settings::parse_json_strict(text);
  if (!tree) return fail(Error(tree.error()).context(std::string(context)));
  ManifestDoc doc;
  if (auto s = read_doc(*tree, doc); !s) return fail(Error(s.error()).context(std::string(context)));

  GameFiles entries;
  for (auto& [name, raw] : doc.files) {
    // The name check and game_file_path split at '/' alone, so "data\a.bin" has to become
    // "data/a.bin" before either sees it. The copy is needed because map keys cannot be changed.
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    entries.push_back({std::move(n), raw.size, lower_digest(raw.sha256)});
  }
  // A present key whose value is null (not known to this build) still counts as present.
  if (doc.exe && doc.has_exe_size && doc.has_exe_sha &&
      std::none_of(entries.begin(), entries.end(),
                   [&](const GameFileEntry& e) { return e.name == *doc.exe; })) {
    // Reached only when `files` has no entry of that name, so an executable listed there keeps the
    // size and digest given there.
    entries.push_back({*doc.exe, doc.exe_size, lower_digest(doc.exe_sha)});
  }
  // Runs after the executable is added, so that entry passes through the same two tests.
  for (const auto& e : entries) {
    if (e.sha256 && !is_hex64(*e.sha256)) {
      return fail(fmt::format("The game files manifest has a bad SHA-256 for {}", e.name));
    }
    if (!is_safe_name(e.name)) {
      return fail(fmt::format("The game files manifest has a bad name: {}", e.name));
    }
  }
  return entries;
}

const GameFiles& game_files_manifest() {
  // A local static is initialised once, even when several threads call at the same time, and lives
  // until the program ends. GameDirSearch relies on that when it keeps a pointer to this list.
  static const GameFiles entries = [] {
    auto parsed = parse_game_files_manifest(game_files_manifest_json());
    if (!parsed) {
      // The document is part of the program: a failure here is a broken build.
      std::fprintf(stderr, "the embedded manifest is valid: %s\n", parsed.error().text().c_str());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return entries;
}

// Appends the name one part at a time, so the path is joined with the platform's own separator
// instead of the manifest's '/'.
fs::path game_file_path(const fs::path& game_dir, std::string_view name) {
  fs::path p = game_dir;
  size_t start = 0;
  for (;;) {
    size_t slash = name.find('/', start);
    p /= utf8_path(
        name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
    if (slash == std::string_view::npos) return p;
    start = slash + 1;
  }
}

// Empty means the entry is fine. With 120 bytes expected and 100 on disk, the result has kind
// "size", found 100 and expected 120; a "missing" result has no found size.
std::optional<GameFileProblem> quick_check_entry(const fs::path& game_dir,
                                                 const GameFileEntry& entry) {
  fs::path p = game_file_path(game_dir, entry.name);
  std::error_code ec;
  // Follows links, so a link to a regular file counts as present. A folder by that name, or a path
  // that cannot be queried, is reported as missing.
  auto st = fs::status(p, ec);
  if (ec || !fs::is_regular_file(st)) return GameFileProblem{entry.name, "missing", std::nullopt, entry.size};
  // With no size known for the entry, being there is enough.
  if (!entry.size) return std::nullopt;
  auto size = fs::file_size(p, ec);
  // The file can vanish or become unreadable between the two queries, and then counts as missing
  // too.
  if (ec) return GameFileProblem{entry.name, "missing", std::nullopt, entry.size};
  if (size != *entry.size) return GameFileProblem{entry.name, "size", size, entry.size};
  return std::nullopt;
}

std::vector<GameFileProblem> quick_game_files_problems(const fs::path& game_dir,
                                                       const GameFiles& entries) {
  std::vector<GameFileProblem> problems;
  // Does not stop at the first problem: the status line needs the full count, and the list keeps
  // the manifest's order.
  for (const auto& e : entries) {
    if (auto p = quick_check_entry(game_dir, e)) problems.push_back(std::move(*p));
  }
  return problems;
}

std::size_t sized_entries(const GameFiles& entries) {
  return static_cast<std::size_t>(std::ranges::count_if(entries, [](const auto& e) { return e.size.has_value(); }));
}

std::vector<GameFileProblem> quick_game_files_problems(const fs::path& game_dir) {
  return quick_game_files_problems(game_dir, game_files_manifest());
}

namespace {
// Anything but blank text or "0" counts as set, so "1" and even "false" switch the check off,
// while " 0 " does not.
bool set_value(std::string_view v) {
  v = trim_unicode(v);
  return !v.empty() && v != "0";
}
}  // namespace

// Either source is enough. A "0" in the launch options does not cancel a value set in the
// environment, and a later pair of the same name can still set it.
bool file_check_skipped(std::string_view launch_options, const std::optional<std::string>& env) {
  for (const auto& pair : parse_launch_options(launch_options)) {
    if (pair.name == "TAVERIN_SKIP_FILE_CHECK" && set_value(pair.value)) return true;
  }
  return env && set_value(*env);
}

std::optional<std::string> skip_file_check_env() {
  auto v = platform::get_env("TAVERIN_SKIP_FILE_CHECK");
  // Text that is not valid UTF-8 is treated as if the variable were not set, as game_search does.
  if (v && !is_valid_utf8(*v)) return std::nullopt;
  return v;
}

std::pair<std::string, std::vector<GameFileProblem>> game_files_status_line(
    std::string_view game_dir, std::string_view launch_options,
    const std::optional<std::string>& env_value, const GameFiles& entries) {
  if (file_check_skipped(launch_options, env_value)) {
    return {"Game files: not checked (TAVERIN_SKIP_FILE_CHECK is set)", {}};
  }
  fs::path dir = utf8_path(game_dir);
  // The empty test matters: joining an empty path with the executable's name gives a relative
  // path, which would be looked up in the working folder.
  if (game_dir.empty() || !is_regular_file_at(dir / kGameExe)) {
    return {"Game files: not checked (no game folder)", {}};
  }
  auto problems = quick_game_files_problems(dir, entries);
  if (problems.empty()) {
    // The two numbers can differ, since entries without a known size are checked for presence
    // only.
    return {fmt::format("Game files: all {} there; {} sizes checked", entries.size(), sized_entries(entries)), {}};
  }
  return {fmt::format("Game files: {} of {} missing or of another size", problems.size(),
                      entries.size()),
          std::move(problems)};
}

std::pair<std::string, std::vector<GameFileProblem>> game_files_status_line(
    std::string_view game_dir, std::string_view launch_options) {
  return game_files_status_line(game_dir, launch_options, skip_file_check_env(),
                                game_files_manifest());
}

std::string problem_detail(const GameFileProblem& p) {
  // The fallback to 0 is not reached for results of quick_check_entry, which reports "size" only
  // when an expected size is known.
  if (p.kind == "size" && p.found) {
    return fmt::format("{} bytes, expected {}", *p.found, p.expected ? *p.expected : 0);
  }
  return p.kind;
}

std::string format_problem_line(const GameFileProblem& p) {
  return fmt::format("  {} ({})", p.name, problem_detail(p));
}

std::vector<std::string> problem_lines(const std::vector<GameFileProblem>& problems, bool shorten) {
  constexpr size_t kShown = 10;
  std::vector<std::string> lines;
  // Shortened, 13 problems give ten lines and "and 3 more"; exactly 10 give ten lines and no tail.
  size_t count = shorten && problems.size() > kShown ? kShown : problems.size();
  for (size_t i = 0; i < count; ++i) lines.push_back(format_problem_line(problems[i]));
  if (count < problems.size()) lines.push_back(fmt::format("  and {} more", problems.size() - count));
  return lines;
}

std::string game_files_note(std::string_view game_dir, std::string_view launch_options,
                            const std::optional<std::string>& env_value, const GameFiles& entries) {
  auto [line, problems] = game_files_status_line(game_dir, launch_options, env_value, entries);
  // No problems also covers the cases where nothing was checked, so the line then stands alone
  // without the advice.
  if (problems.empty()) return line;
  std::string note = fmt::format(
      "{}; starting anyway. If the game stops while loading, copy the whole game again from "
      "your own Xbox:",
      line);
  for (const auto& l : problem_lines(problems, true)) {
    // The break goes before each line, so the note does not end with one.
    note += '\n';
    note += l;
  }
  return note;
}

std::string game_files_note(std::string_view game_dir, std::string_view launch_options) {
  return game_files_note(game_dir, launch_options, skip_file_check_env(), game_files_manifest());
}

}  // namespace velmo
