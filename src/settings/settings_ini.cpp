#include "settings/settings_ini.hpp"

#include <set>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "main/text.hpp"
#include "settings/setting_specs.hpp"
#include "settings/validation.hpp"

namespace velmo {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The byte-order marks at the start, however many an editor left there, and the text after
// them. Reader and writer both go through this, so a mark the writer keeps is one the reader
// skipped, and a line behind it is read as the line it is.
std::pair<std::string_view, std::string_view> split_marks(std::string_view text) {
  size_t n = 0;
  while (text.substr(n).starts_with(kBom)) n += kBom.size();
  return {text.substr(0, n), text.substr(n)};
}

struct IniLine {
  std::string_view text;
  std::string_view end;  // as written: CR LF, LF, a lone CR, or nothing at the very end
};

// Lines end at CR LF, LF or a lone CR. Reader and writer split alike: a file whose last line
// ends in a bare CR must not hand the writer a CR LF to copy onto every line. A line the
// launcher does not know keeps a lone CR after it, so its bytes stay as they were.
std::vector<IniLine> ini_lines(std::string_view text) {
  std::vector<IniLine> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      lines.push_back({text.substr(pos), {}});
      break;
    }
    size_t width = text.substr(end, 2) == "\r\n" ? 2 : 1;
    lines.push_back({text.substr(pos, end - pos), text.substr(end, width)});
    pos = end + width;
  }
  return lines;
}

std::string_view trim(std::string_view s) { return trim_unicode(s); }

// The leading white space of a line, as written.
std::string_view indentation(std::string_view line) {
  std::string_view t = trim(line);
  return t.empty() ? line : line.substr(0, static_cast<size_t>(t.data() - line.data()));
}

std::string replaced_line(std::string_view line, std::string_view value) {
  size_t eq = line.find('=');
  std::string_view head = line.substr(0, eq);
  std::string_view after = line.substr(eq + 1);
  std::string_view lead = indentation(after);
  std::string_view rest = after.substr(lead.size());
  // The old value ends at the first comment mark; its own trailing blanks belong to the tail.
  size_t mark = rest.find_first_of("#;");
  std::string_view old_value = trim(rest.substr(0, mark));
  std::string_view tail = rest.substr(old_value.size());
  std::string out;
  out.append(head).append("=").append(lead).append(value);
  if (!tail.empty() && (tail.front() == '#' || tail.front() == ';')) out.push_back(' ');
  out.append(tail);
  return out;
}

}  // namespace

fs::path settings_ini_path(const fs::path& data_dir) {
  return data_dir / kTitleFolder / "settings.ini";
}

Result<std::string> read_text_or_empty(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) {
    if (is_not_found(bytes.error())) return std::string();
    return fail(in_context(texts::reading, path)(std::move(bytes.error())));
  }
  if (!is_valid_utf8(*bytes)) {
    return fail(in_context(texts::reading, path)(Error("stream did not contain valid UTF-8")));
  }
  return std::move(*bytes);
}

std::optional<std::pair<std::string, std::string>> parse_ini_line(std::string_view line) {
  std::string_view t = trim(line);
  if (t.empty() || t.front() == '#' || t.front() == ';' || t.front() == '[') return std::nullopt;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  std::string_view key = trim(t.substr(0, eq));
  std::string_view rest = t.substr(eq + 1);
  std::string_view value = trim(rest.substr(0, rest.find_first_of("#;")));
  return std::pair{std::string(key), std::string(value)};
}

std::optional<std::string> leftover_comment(std::string_view line) {
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  size_t mark = line.find_first_of("#;", eq + 1);
  if (mark == std::string_view::npos) return std::nullopt;
  return std::string(indentation(line)) + std::string(line.substr(mark));
}

SettingValues parse_game_settings(std::string_view text) {
  SettingValues values;
  for (auto [line, end] : ini_lines(split_marks(text).second)) {
    auto kv = parse_ini_line(line);
    if (!kv) continue;
    const SettingSpec* row = find_setting(kv->first);
    if (!row) continue;
    auto value = normalize_setting_value(*row, kv->second);
    if (!value) continue;
    if (*value == "default" && !row->launch_only()) {
      values.erase(kv->first);
    } else {
      values[kv->first] = std::move(*value);
    }
  }
  return values;
}

Result<SettingValues> load_game_settings(const fs::path& data_dir) {
  auto text = read_text_or_empty(settings_ini_path(data_dir));
  if (!text) return fail(std::move(text.error()));
  return parse_game_settings(*text);
}

Result<std::string> apply_setting_changes(std::string_view text, const SettingChanges& changes) {
  for (const auto& [key, value] : changes) {
    const SettingSpec* row = find_setting(key);
    if (!row) return fail(fmt::format("Unknown setting {}", key));
    if (value == "default") continue;
    bool known = false;
    for (const auto& c : row->choices) known = known || c.text == value;
    if (!known) return fail(fmt::format("Invalid value for {}", row->label));
  }

  auto [bom, rest] = split_marks(text);
  text = rest;
  const std::string_view eol = text.empty() || text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  auto old_lines = ini_lines(text);

  std::set<std::string> defaulted;
  std::map<std::string, size_t> last_line;
  for (size_t i = 0; i < old_lines.size(); ++i) {
    auto kv = parse_ini_line(old_lines[i].text);
    if (!kv) continue;
    last_line[kv->first] = i;
    if (const SettingSpec* row = find_setting(kv->first)) {
      if (auto v = normalize_setting_value(*row, kv->second)) {
        if (*v == "default") {
          defaulted.insert(kv->first);
        } else {
          defaulted.erase(kv->first);
        }
      }
    }
  }

  // Each with its own ending, or none for the file's.
  std::vector<std::pair<std::string, std::string_view>> lines;
  std::set<std::string> written;
  auto remove = [&](std::string_view line) {
    if (auto comment = leftover_comment(line)) lines.emplace_back(std::move(*comment), std::string_view());
  };
  for (size_t i = 0; i < old_lines.size(); ++i) {
    std::string_view line = old_lines[i].text;
    auto kv = parse_ini_line(line);
    const SettingSpec* row = kv ? find_setting(kv->first) : nullptr;
    if (!row) {
      lines.emplace_back(line, old_lines[i].end == "\r" ? old_lines[i].end : std::string_view());
      continue;
    }
    auto change = changes.find(kv->first);
    if (change != changes.end()) {
      if (change->second != "default" || row->launch_only()) {
        if (last_line[kv->first] == i) {
          lines.emplace_back(replaced_line(line, change->second), std::string_view());
          written.insert(kv->first);
        } else {
          remove(line);
        }
      } else {
        remove(line);
      }
      continue;
    }
    if (!row->launch_only() &&
        (defaulted.contains(kv->first) || equals_ignore_ascii_case(kv->second, "default"))) {
      remove(line);
    } else {
      lines.emplace_back(line, std::string_view());
    }
  }

  for (auto [section, advanced] : {std::pair{"picture", false}, std::pair{"untested", true}}) {
    std::vector<std::string> added;
    for (const auto& row : setting_specs()) {
      if (row.advanced != advanced) continue;
      auto change = changes.find(std::string(row.key));
      if (change == changes.end() || written.contains(change->first)) continue;
      if (change->second == "default" && !row.launch_only()) continue;
      added.push_back(fmt::format("{} = {}", row.key, change->second));
    }
    if (added.empty()) continue;
    std::string header = fmt::format("[{}]", section);
    std::optional<size_t> at;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (equals_ignore_ascii_case(trim(lines[i].first), header)) at = i;
    }
    std::vector<std::pair<std::string, std::string_view>> new_lines;
    for (auto& a : added) new_lines.emplace_back(std::move(a), std::string_view());
    if (at) {
      size_t insert_after = *at;
      for (size_t i = *at + 1; i < lines.size(); ++i) {
        std::string_view l = lines[i].first;
        if (l.substr(indentation(l).size()).starts_with('[')) break;
        if (parse_ini_line(l)) insert_after = i;
      }
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert_after + 1), new_lines.begin(),
                   new_lines.end());
    } else {
      if (!lines.empty() && !lines.back().first.empty()) lines.emplace_back(std::string(), std::string_view());
      lines.emplace_back(header, std::string_view());
      lines.insert(lines.end(), new_lines.begin(), new_lines.end());
    }
  }

  std::string out(bom);
  // A mark that began a later line would be read as the file's own once it comes first, and
  // the line would lose it: an empty line keeps it where it was, in the line.
  if (!lines.empty() && lines.front().first.starts_with(kBom)) out.append(eol);
  for (const auto& [l, e] : lines) out.append(l).append(e.empty() ? eol : e);
  return out;
}

Result<SettingValues> write_game_settings(const fs::path& data_dir, const SettingChanges& changes,
                                          const ReplaceOps& ops) {
  fs::path path = settings_ini_path(data_dir);
  auto old_text = read_text_or_empty(path);
  if (!old_text) return fail(std::move(old_text.error()));
  auto new_text = apply_setting_changes(*old_text, changes);
  if (!new_text) return fail(std::move(new_text.error()));
  std::error_code ec;
  bool exists = fs::exists(path, ec);
  if (*new_text != *old_text || !exists) {
    if (auto s = write_file_atomically(path, *new_text, ops); !s) return fail(std::move(s.error()));
  }
  return parse_game_settings(*new_text);
}

}  // namespace velmo
