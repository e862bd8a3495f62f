// Saves folders as the core lays them out, made on disk for the tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_dir.hpp"

namespace velmo::test {

inline void set_unix_time(const std::filesystem::path& p, std::uint64_t seconds) {
  auto sys = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
  std::filesystem::last_write_time(p, std::chrono::file_clock::from_sys(sys));
}

// A title record: 36 bytes of header, then the title in UTF-16LE and a terminating unit.
inline std::string title_record(std::u16string_view title, std::size_t pad_to = 0) {
  std::string bytes(36, 'h');
  for (char16_t u : title) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  bytes += std::string(2, '\0');
  if (bytes.size() < pad_to) bytes.resize(pad_to, '\0');
  return bytes;
}

// One revision `v<n>` of a slot in `saves`: files "0" (the game's data) and "1" (the title),
// all stamped with `time`. Returns the revision folder.
inline std::filesystem::path add_revision(const TempDir& dir, const std::string& saves, const std::string& slot,
                                          unsigned n, std::uint64_t time, std::u16string_view title,
                                          std::string_view data = "game data") {
  std::string rev = saves + "/user/1/" + slot + "/v" + std::to_string(n);
  dir.write(rev + "/0", data);
  dir.write(rev + "/1", title_record(title));
  set_unix_time(dir / (rev + "/0"), time);
  set_unix_time(dir / (rev + "/1"), time);
  return dir / rev;
}

}  // namespace velmo::test
