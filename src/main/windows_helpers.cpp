/*
 * Wraps the platform's calls for processes, the registry, the desktop and window focus, and turns
 * their raw results into optional, Status or Result values. A registry lookup receives the query's
 * text output and cuts the data out of it with the white space helpers below. Links go from the
 * build settings through link_table into one table, which the later functions search by name. That
 * table, built on first use, is the only state kept here.
 */
#include "main/windows_helpers.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "main/release_hosts.hpp"
#include "main/text.hpp"
#include "platform/process.hpp"
#include "platform/registry.hpp"
#include "platform/shell_open.hpp"

namespace velmo {
namespace {

// Examines the character that starts at byte i. For white space len becomes its length in bytes,
// otherwise it is 1. The caller must keep i below s.size(), because s[i] is read unchecked.
bool is_unicode_space(std::string_view s, size_t i, size_t& len) {
  auto c = static_cast<unsigned char>(s[i]);
  len = 1;
  if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return true;
  auto starts = [&](std::string_view seq) {
    if (s.substr(i, seq.size()) == seq) {
      len = seq.size();
      return true;
    }
    return false;
  };
  // U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000
  if (starts("\xC2\x85") || starts("\xC2\xA0") || starts("\xE1\x9A\x80") || starts("\xE2\x80\xA8") ||
      starts("\xE2\x80\xA9") || starts("\xE2\x80\xAF") || starts("\xE2\x81\x9F") || starts("\xE3\x80\x80")) {
    return true;
  }
  // U+2000 to U+200A share the bytes E2 80 and differ only in the third, 80 to 8A, so one range
  // test covers all eleven. The size test has to come first, or the two later bytes might not
  // exist.
  if (s.size() >= i + 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80) {
    auto c3 = static_cast<unsigned char>(s[i + 2]);
    if (c3 >= 0x80 && c3 <= 0x8A) {
      len = 3;
      return true;
    }
  }
  return false;
}

std::string_view trim_start(std::string_view s) {
  size_t i = 0, len = 0;
  while (i < s.size() && is_unicode_space(s, i, len)) i += len;
  return s.substr(i);
}

// For "a b" followed by two spaces, end becomes 1, then 3, and the trailing spaces never move it.
// A text of white space alone leaves end at 0 and gives an empty view.
std::string_view trim_end(std::string_view s) {
  // Walk forward, remembering where the last non-space character ended.
  size_t i = 0, end = 0, len = 0;
  while (i < s.size()) {
    if (is_unicode_space(s, i, len)) {
      i += len;
    } else {
      auto c = static_cast<unsigned char>(s[i]);
      // The lead byte decides the step: 0x41 takes one byte, 0xC3 two, 0xE2 three, the rest four.
      // A sequence cut off at the end can carry i past the text, hence the min on the next line.
      i += c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
      end = std::min(i, s.size());
    }
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

// An unset error becomes success. A missing system folder gets a fixed sentence without the
// context; other kinds keep their own message and have the context added.
Status open_error(const platform::OpenError& e, std::string_view context) {
  if (!e) return {};
  if (e.kind == platform::OpenError::Kind::no_system_folder) {
    return fail("The Windows folder could not be located");
  }
  return fail(Error(e.message).context(std::string(context)));
}

}  // namespace

std::optional<std::string> run_hidden_capture(const std::filesystem::path& program,
                                              const std::vector<std::string>& args) {
  auto out = platform::run_capture(program, args);
  if (!out) return std::nullopt;
  return to_valid_utf8(*out);
}

// For the line "HwSchMode    REG_DWORD    0x2" and the value HwSchMode, rest begins at REG_DWORD,
// i stops at 9 and the result is "0x2". The name is compared case-sensitively, and the first
// matching line that has data wins.
std::optional<std::string> parse_reg_query_output(std::string_view output, std::string_view value) {
  size_t start = 0;
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    std::string_view line = output.substr(start, end == std::string_view::npos ? output.npos : end - start);
    // start moves on before any of the continues below, or a skipped line would be read again
    // without end. With no newline left it becomes size + 1, which ends the loop.
    start = end == std::string_view::npos ? output.size() + 1 : end + 1;

    line = trim(line);
    if (!line.starts_with(value)) continue;
    // The name must end where the line's first field ends: "HwSchModeX" is another value.
    size_t gap = 0;
    if (line.size() == value.size() || !is_unicode_space(line, value.size(), gap)) continue;
    std::string_view rest = trim_start(line.substr(value.size()));
    size_t i = 0, len = 0;
    while (i < rest.size() && !is_unicode_space(rest, i, len)) ++i;
    if (i >= rest.size()) continue;  // a type word with no data after it
    // Only the ends are trimmed, so data with spaces inside it stays whole.
    std::string_view data = trim(rest.substr(i + len));
    if (data.empty()) continue;
    return std::string(data);
  }
  return std::nullopt;
}

std::optional<std::string> reg_query_value(const std::string& key, const std::string& value) {
  auto out = platform::registry_query_output(key, value);
  if (!out) return std::nullopt;
  return parse_reg_query_output(*out, value);
}

Status show_in_explorer(const std::filesystem::path& path) {
  return open_error(platform::show_in_file_manager(path), texts::opening_explorer);
}

Status open_in_browser(const std::string& url) {
  return open_error(platform::open_in_browser(url), texts::opening_link_in_browser);
}

std::vector<NamedLink> link_table(const LinkSettings& settings) {
  // The release list follows the release repository, so that the two never name different places.
  std::string releases = is_set(settings.release_repository)
                             ? fmt::format("https://{}/{}/releases", kReleaseHosts.web_host,
                                           settings.release_repository)
                             : std::string(kNotSet);
  return {
      {"nevrel", std::string(settings.benchmark_tool)},
      {"velmo-releases", std::move(releases)},
      {"discord", std::string(settings.community)},
      {"nvidia-driver", "https://www.nvidia.com/en-us/geforce/drivers/"},
      {"xess-license", "https://github.com/intel/xess/blob/v3.0.2/LICENSE.txt"},
      {"dlssnr-source", "https://github.com/NVIDIAGameWorks/rtx-remix/releases/tag/remix-1.6.1"},
  };
}

// The table is built once, on the first call, and the reference stays valid afterwards, so it can
// serve as the default argument of the functions below.
const std::vector<NamedLink>& links() {
  static const std::vector<NamedLink> table = link_table(
      {.release_repository = kReleaseRepository, .benchmark_tool = kBenchmarkToolLink,
       .community = kCommunityLink});
  return table;
}

std::vector<std::string> set_link_names(const std::vector<NamedLink>& table) {
  std::vector<std::string> names;
  for (const auto& link : table) {
    if (is_set(link.url)) names.push_back(link.name);
  }
  return names;
}

// An unset address gives the same empty answer as an unknown name; open_link is the one that tells
// the two apart.
std::optional<std::string> link_address(std::string_view name, const std::vector<NamedLink>& table) {
  for (const auto& link : table) {
    if (link.name == name && is_set(link.url)) return link.url;
  }
  return std::nullopt;
}

Status open_link(const std::string& name, const std::vector<NamedLink>& table) {
  for (const auto& link : table) {
    if (link.name != name) continue;
    if (!is_set(link.url)) {
      return fail(fmt::format("This build has no address for the link {}, so nothing was opened.", name));
    }
    return open_in_browser(link.url);
  }
  return fail("Unknown link");
}

Result<bool> is_window_foreground(platform::NativeWindow window) {
  std::string error;
  bool front = platform::is_foreground(window, error);
  // front counts only while error stayed empty, so a failed query is not mistaken for a window in
  // the background.
  if (!error.empty()) return fail(error);
  return front;
}

}  // namespace velmo
