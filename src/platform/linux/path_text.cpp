/*
 * Turns text into paths and back with the bytes unchanged, without any conversion.
 */
#include "platform/path_text.hpp"

namespace velmo::platform {

std::filesystem::path utf8_path(std::string_view text) { return std::filesystem::path(std::string(text)); }

std::string path_text(const std::filesystem::path& path) { return path.native(); }

}  // namespace velmo::platform
