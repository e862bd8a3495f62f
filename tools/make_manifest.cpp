// Writes the game-file manifest document from a copy of the console package: the size and
// SHA-256 of every file the built-in manifest names, and of the game's executable.
//
//   make_manifest <game folder> <output.json> [package version]
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "main/file_digest.hpp"
#include "settings/game_files.hpp"
#include "settings/validation.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: %s <game folder> <output.json> [package version]\n", argv[0]);
    return 2;
  }
  const fs::path game = argv[1];
  const fs::path output = argv[2];
  const std::string version = argc == 4 ? argv[3] : "1.0.2.1";
  // The digest call takes a cancel flag; this one stays false, so a run is never cut short.
  const std::atomic<bool> never{false};

  // Gives the size and SHA-256 of one file, or prints the reason to stderr and gives nullopt; main
  // then ends before the output is touched.
  auto measure = [&](const std::string& name) -> std::optional<nlohmann::ordered_json> {
    fs::path p = velmo::game_file_path(game, name);
    std::error_code ec;
    auto size = fs::file_size(p, ec);
    if (ec) {
      std::fprintf(stderr, "%s: %s\n", p.string().c_str(), ec.message().c_str());
      return std::nullopt;
    }
    auto digest = velmo::sha256_file_cancellable(p, never);
    // The result has two layers: an outer failure carries an error text, while an empty inner
    // value means no digest was produced.
    if (!digest || !*digest) {
      std::fprintf(stderr, "%s: %s\n", p.string().c_str(),
                   digest ? "not read" : digest.error().text().c_str());
      return std::nullopt;
    }
    std::fprintf(stderr, "%s\n", name.c_str());
    return nlohmann::ordered_json{{"size", size}, {"sha256", **digest}};
  };

  nlohmann::ordered_json doc;
  doc["title"] = "Xbox Series package";
  doc["version"] = version;
  // The reference points into doc, whose ordered object keeps its members in a vector. Adding
  // another key to doc may move them, so the expected_exe keys wait until the loop is done with
  // files.
  auto& files = doc["files"] = nlohmann::ordered_json::object();
  for (const auto& entry : velmo::game_files_manifest()) {
    // The executable is measured after the loop and goes under its own keys, not into files.
    if (entry.name == velmo::kGameExe) continue;
    auto measured = measure(entry.name);
    if (!measured) return 1;
    files[entry.name] = std::move(*measured);
  }
  auto exe = measure(std::string(velmo::kGameExe));
  if (!exe) return 1;
  doc["expected_exe"] = velmo::kGameExe;
  doc["expected_exe_size"] = (*exe)["size"];
  doc["expected_exe_sha256"] = (*exe)["sha256"];

  std::string text = doc.dump(2) + "\n";
  // The text goes through the manifest parser first, so a document it refuses never replaces the
  // output.
  if (auto parsed = velmo::parse_game_files_manifest(text); !parsed) {
    std::fprintf(stderr, "%s\n", parsed.error().text().c_str());
    return 1;
  }
  if (auto s = velmo::write_file_atomically(output, text); !s) {
    std::fprintf(stderr, "%s\n", s.error().text().c_str());
    return 1;
  }
  return 0;
}
