// Path rules that only the Windows build applies: drive letters, backslash joins, the fixed data
// root. Pure text functions, so they are checked on every system; on Linux a text such as
// "F:/UserData" is a relative path and these rules are never consulted.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmo {

inline constexpr std::string_view kFixedDataRoot = "F:/UserData";
inline constexpr std::string_view kFixedDataFolderName = "taverin-launcher";

// The data folder inside the fixed root, joined with a backslash: F:/UserData\taverin-launcher.
std::string fixed_data_folder();

// "\" and "/" both separate.
bool is_windows_separator(char c);

// The drive letter, upper-cased, of a text that begins with a letter and a colon.
std::optional<char> windows_drive_letter(std::string_view path);

// The root of drive number 0 to 25: A:\ to Z:\.
std::string windows_drive_root(int index);

// A drive letter with a root (C:\x, C:/x), a share (\\server\share) or a device or long-path
// form (\\?\C:\x, \\.\x). \x and C:x are relative to something else and are not.
bool is_windows_absolute(std::string_view path);

// Joins with one backslash; a base that already ends in a separator (C:\) gets none.
std::string windows_join(std::string_view base, std::string_view name);

}  // namespace velmo
