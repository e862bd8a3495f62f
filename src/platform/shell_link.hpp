// Shortcut files that start a program: a shell link on Windows, a desktop entry here.
#pragma once

#include <filesystem>
#include <string_view>

#include "platform/file.hpp"

namespace velmo::platform {

// The file name of a shortcut shown as `name` ("Velmo.lnk"; here "Velmo.desktop").
std::filesystem::path shortcut_file_name(std::string_view name);

// Writes a shortcut at `link` that starts `target` in `working_folder` with the icon of `icon`.
// An existing file at `link` is replaced. Call it on a thread of its own: on Windows it starts
// and ends COM for the calling thread.
FileError write_shell_link(const std::filesystem::path& link, const std::filesystem::path& target,
                           const std::filesystem::path& working_folder,
                           const std::filesystem::path& icon);

}  // namespace velmo::platform
