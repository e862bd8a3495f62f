/*
 * Splits the text at semicolons and line ends into NAME=value parts, trims and unquotes them, and
 * keeps those whose name and value pass the checks.
 */
#include "settings/launch_options.hpp"

#include <algorithm>

#include "main/text.hpp"

namespace velmo {
namespace {

constexpr std::string_view kPrefix = "TAVERIN_";

bool valid_name(std::string_view name) {
  // The prefix has 8 characters, so a full name has 9 to 72.
  if (name.size() < kPrefix.size() + 1 || name.size() > kPrefix.size() + 64) return false;
  if (!name.starts_with(kPrefix)) return false;
  return std::all_of(name.begin() + kPrefix.size(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
}

}  // namespace

std::vector<LaunchOptionPair> parse_launch_options(std::string_view text) {
  std::vector<LaunchOptionPair> out;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t sep = text.find_first_of(";\r\n", pos);
    std::string_view part = text.substr(pos, sep == std::string_view::npos ? sep : sep - pos);
    // One past the end stops the loop after the last part.
    pos = sep == std::string_view::npos ? text.size() + 1 : sep + 1;

    part = trim_unicode(part);
    if (part.empty()) continue;
    auto eq = part.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view name = trim_unicode(part.substr(0, eq));
    std::string_view value = trim_unicode(part.substr(eq + 1));
    // The size test keeps a lone quote from counting as both ends. One outer pair is removed; a
    // double quote still inside drops the part below.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == '"' || value.front() == '\'')) {
      value = value.substr(1, value.size() - 2);
    }
    if (!valid_name(name)) continue;
    if (value.find('"') != std::string_view::npos || value.find('\0') != std::string_view::npos) {
      continue;
    }
    // A=1;B=2;A=3, each name with the prefix, leaves B=2, A=3.
    std::erase_if(out, [&](const LaunchOptionPair& p) { return p.name == name; });
    out.push_back({std::string(name), std::string(value)});
  }
  return out;
}

}  // namespace velmo
