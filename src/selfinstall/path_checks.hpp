// The two path comparisons the installation and its finishing step make: as the player means
// folders (case and separators aside), after resolving what exists.
#pragma once

#include <filesystem>

namespace velmo::selfinstall {

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);
// True when `a` is `b` or lies below it.
bool within_path(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace velmo::selfinstall
