#include "platform/path_text.hpp"

#include "platform/windows/text.hpp"

namespace velmo::platform {

std::filesystem::path utf8_path(std::string_view text) { return std::filesystem::path(win::widen(text)); }

std::string path_text(const std::filesystem::path& path) { return win::narrow(path.native()); }

}  // namespace velmo::platform
