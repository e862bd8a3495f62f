// Paths as the launcher's own UTF-8 text. Windows keeps names in UTF-16; these convert between
// the two directly, never through the ANSI code page of the system's narrow interfaces, so a
// "C:\Users\José" from the page or a file is the folder on disk of that name.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmo::platform {

// The path a UTF-8 text names. With UTF-16 names an invalid sequence becomes U+FFFD; with byte
// names the bytes are taken as they are.
std::filesystem::path utf8_path(std::string_view text);
// The path as UTF-8 text; with byte names the bytes as they are (possibly invalid), with UTF-16
// names an unpaired surrogate becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace velmo::platform
