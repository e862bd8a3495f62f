// The one rule for the names inside every archive the launcher unpacks (mods, runtimes, the
// benchmark tool, releases): which names give a place inside the folder being filled, on every
// system the launcher runs on. Purely textual, so it holds the same on Linux and on Windows.
#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

namespace velmo {

enum class EntryNameFault {
  // Gives no part, begins at a root, or has a part that is "." (past a leading "./"), ".." or
  // holds a drive or stream (":" anywhere).
  leads_out,
  // A part Windows cannot create as written: a control character, one of "*?<>|, an ending
  // dot or space, a device name such as NUL or com1.txt, or bytes that are not UTF-8.
  not_a_file_name,
  // A part longer than any file system here allows (255 bytes).
  too_long,
};

inline constexpr std::size_t kLongestNamePart = 255;

// The relative path an entry's name gives: "\" reads as "/", empty parts and a leading run of
// "./" vanish.
std::expected<std::filesystem::path, EntryNameFault> entry_name_path(std::string_view name);

// What is wrong with such a name, to follow "holds `{name}`, ": "a path that leads out of its
// folder", "a name Windows cannot give a file", "a name too long for this system".
std::string_view entry_name_refusal(EntryNameFault fault);

}  // namespace velmo
