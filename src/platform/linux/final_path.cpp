#include "platform/final_path.hpp"

#include <cstdlib>

namespace velmo::platform {

std::optional<std::filesystem::path> final_path(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::filesystem::path out(resolved);
  std::free(resolved);
  return out;
}

}  // namespace velmo::platform
