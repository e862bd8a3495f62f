// The executable carries ui/dist exactly: every file, byte for byte, under its URL path, and
// every script with the hash source the page's policy names.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <gtest/gtest.h>

#include "main/app_context.hpp"
#include "main/content_type.hpp"

namespace velmo {
namespace {

TEST(EmbeddedAssets, MatchTheBuiltFrontEndByteForByte) {
  const std::filesystem::path dist = std::filesystem::path(VELMO_SOURCE_DIR) / "ui" / "dist";
  std::map<std::string, std::string> on_disk;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    // The build's list of script hashes is metadata for the policy, not a page.
    if (!entry.is_regular_file() || entry.path().filename() == ".csp-hashes.json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    on_disk["/" + std::filesystem::relative(entry.path(), dist).generic_string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_TRUE(on_disk.contains("/index.html"));

  std::map<std::string, std::string> embedded;
  for (const auto& a : embedded_assets()) {
    embedded[std::string(a.path)] = std::string(a.bytes);
    EXPECT_EQ(a.content_type, content_type_for(a.path, a.bytes)) << a.path;
    EXPECT_EQ(a.script_hash_source.empty(), a.content_type != "text/javascript") << a.path;
  }
  ASSERT_EQ(embedded.size(), on_disk.size());
  for (const auto& [path, bytes] : on_disk) {
    ASSERT_TRUE(embedded.contains(path)) << path;
    EXPECT_TRUE(embedded[path] == bytes) << path << " differs from ui/dist";
  }
}

}  // namespace
}  // namespace velmo
