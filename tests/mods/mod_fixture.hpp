// What the mod tests share: a core folder with its mods folder, files made from bytes, digests,
// and a picture of a folder to compare before and after.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "main/file_helpers.hpp"
#include "mods/catalogue.hpp"
#include "platform/file.hpp"
#include "support/digest.hpp"
#include "support/temp_dir.hpp"

namespace velmo::mods::test_support {

namespace fs = std::filesystem;

inline std::string sha256_of(const std::string& bytes) { return test::sha256_hex(bytes); }

inline platform::File file_of(const std::string& bytes) {
  platform::File f;
  (void)platform::File::create_anonymous_temp(f);
  (void)f.write_all(std::as_bytes(std::span(bytes.data(), bytes.size())));
  (void)f.seek_start();
  return f;
}

inline Asset asset_of(std::string name, const std::string& bytes, std::vector<Rule> rules = {},
                      std::optional<std::string> to = std::nullopt) {
  std::string url = "https://mods.velmo.test/" + name;
  return Asset{std::move(name), std::move(url), bytes.size(), sha256_of(bytes), std::move(to), std::move(rules)};
}

// Every entry under the folder: a file's bytes, "<dir>" or "-> target" for a link.
inline std::map<std::string, std::string> snapshot(const fs::path& folder) {
  std::map<std::string, std::string> out;
  std::error_code ec;
  if (!fs::exists(folder, ec)) return out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), folder).generic_string();
    if (it->is_symlink()) {
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
      it.disable_recursion_pending();
    } else if (it->is_directory()) {
      out[rel] = "<dir>";
    } else {
      out[rel] = test::read_text(it->path());
    }
  }
  return out;
}

}  // namespace velmo::mods::test_support
