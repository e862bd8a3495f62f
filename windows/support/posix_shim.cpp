/*
 * Creates a new folder by filling the template's last six characters, in place, with random
 * letters and digits until a name is unused, at most 100 times.
 */
#include "posix_shim.hpp"

#include <cstring>
#include <filesystem>
#include <random>

extern "C" char* mkdtemp(char* name_template) {
  size_t n = std::strlen(name_template);
  if (n < 6 || std::strcmp(name_template + n - 6, "XXXXXX") != 0) return nullptr;
  static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 gen(seed());
  // Both bounds are inclusive: 36 characters plus the terminator make sizeof 37, so the last index
  // is 35.
  std::uniform_int_distribution<int> pick(0, sizeof(letters) - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = n - 6; i < n; ++i) name_template[i] = letters[pick(gen)];
    std::error_code ec;
    // create_directory is false for a name that exists: draw again.
    if (std::filesystem::create_directory(name_template, ec)) return name_template;
    if (ec) return nullptr;
  }
  return nullptr;
}
