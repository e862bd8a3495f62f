// Reading a saves folder (`...\7952987A\saves`) without understanding the game's data: how many
// slots it holds, the newest one with its time and title, and a fingerprint that tells whether two
// folders hold the same saves. Every reader gives an empty answer for a folder it cannot read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>


namespace velmo::pcsetup {

using Json = nlohmann::ordered_json;

struct SlotScan {
  std::optional<std::string> title;
  std::uint64_t slots = 0;
  std::uint64_t newest = 0;  // UNIX seconds of the newest slot, 0 when none could be read
  bool auto_save = false;    // the newest slot is an automatic save
};
using CurrentSave = SlotScan;

struct Revision {
  std::filesystem::path folder;
  std::uint64_t time = 0;
};

// (slot name, SHA-256 in hex of its newest revision's file "0", 64 zeros when unreadable),
// sorted by name and then digest.
using SaveFingerprint = std::vector<std::pair<std::string, std::string>>;

// An entry's last-write time (links followed) in whole UNIX seconds; 0 before 1970 or unreadable.
std::uint64_t modified_unix_seconds(const std::filesystem::path& path);
// A folder as an entry of its own: not a link or junction to one.
bool is_plain_folder(const std::filesystem::path& path);

// The slot's newest "v<N>" folder: the latest time, then the greater N.
std::optional<Revision> newest_revision(const std::filesystem::path& slot_dir);
// The title record's text (file "1" of a revision), or nothing when it is not a readable title.
std::optional<std::string> title_from_record(std::string_view bytes);
SlotScan scan_save_slots(const std::filesystem::path& saves_dir);
SaveFingerprint save_fingerprint(const std::filesystem::path& saves_dir);

// The saves the core's data folder holds now.
CurrentSave read_current_save(const std::filesystem::path& data_dir);
Json current_save_to_json(const CurrentSave& c);

// The saves folder inside a data folder.
std::filesystem::path saves_folder_of(const std::filesystem::path& data_dir);
inline constexpr std::string_view kTitleFolder = "7952987A";

}  // namespace velmo::pcsetup
