/*
 * Turns an entry's name into a relative path without upward steps, or into the reason for refusing
 * it. The name is split at both kinds of slash, and each part is judged first for leading out,
 * then as a file name, then for length. The first faulty part ends the work, and its fault is
 * worded separately.
 */
#include "main/entry_name.hpp"

#include <array>
#include <optional>

#include "main/text.hpp"

namespace velmo {

namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_lower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (lower_ascii(text[i]) != lower[i]) return false;
  }
  return true;
}

// Windows opens these as a device in any folder, whatever follows the first dot, and with
// spaces before it.
bool is_device_name(std::string_view part) {
  std::string_view stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  static constexpr std::array<std::string_view, 6> plain = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (auto name : plain) {
    if (equals_lower(stem, name)) return true;
  }
  if (stem.size() < 4) return false;
  std::string_view head = stem.substr(0, 3);
  if (!equals_lower(head, "com") && !equals_lower(head, "lpt")) return false;
  std::string_view digit = stem.substr(3);
  // The superscripts ¹, ² and ³ take two bytes each, so they are compared as texts. "com1.txt" has
  // the stem "com1" and is a device; "com10" leaves "10" and is not.
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

bool is_control(std::string_view part, size_t i) {
  auto c = static_cast<unsigned char>(part[i]);
  if (c < 0x20 || c == 0x7F) return true;
  if (c == 0xC2 && i + 1 < part.size()) {  // U+0080..U+009F
    auto next = static_cast<unsigned char>(part[i + 1]);
    return next >= 0x80 && next <= 0x9F;
  }
  return false;
}

std::optional<EntryNameFault> part_fault(std::string_view part) {
  if (part == "." || part == "..") return EntryNameFault::leads_out;
  for (size_t i = 0; i < part.size(); ++i) {
    // On Windows a part such as "C:" would make the later /= discard the path built so far.
    if (part[i] == ':') return EntryNameFault::leads_out;
  }
  // The caller skips empty parts, and back() relies on that.
  if (!is_valid_utf8(part) || part.back() == '.' || part.back() == ' ' || is_device_name(part)) {
    return EntryNameFault::not_a_file_name;
  }
  for (size_t i = 0; i < part.size(); ++i) {
    if (is_control(part, i) || std::string_view("\"*<>?|").find(part[i]) != std::string_view::npos) {
      return EntryNameFault::not_a_file_name;
    }
  }
  if (part.size() > kLongestNamePart) return EntryNameFault::too_long;
  return std::nullopt;
}

}  // namespace

std::expected<std::filesystem::path, EntryNameFault> entry_name_path(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.front() == '\\') return std::unexpected(EntryNameFault::leads_out);
  std::filesystem::path out;
  bool leading = true;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    start = end + 1;
    // Doubled and trailing slashes vanish, as does "." at the start: "./a//b" becomes a/b. In
    // "a/./b" the dot is no longer leading and is refused.
    if (part.empty() || (leading && part == ".")) continue;
    leading = false;
    if (auto fault = part_fault(part)) return std::unexpected(*fault);
    out /= utf8_path(part);
  }
  // Names such as "." or "./" leave nothing to create.
  if (out.empty()) return std::unexpected(EntryNameFault::leads_out);
  return out;
}

std::string_view entry_name_refusal(EntryNameFault fault) {
  switch (fault) {
    case EntryNameFault::leads_out: return "a path that leads out of its folder";
    case EntryNameFault::not_a_file_name: return "a name Windows cannot give a file";
    case EntryNameFault::too_long: return "a name too long for this system";
  }
  return "a path that leads out of its folder";
}

}  // namespace velmo
