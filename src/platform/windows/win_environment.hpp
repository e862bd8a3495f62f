// The process's environment block as Windows keeps it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform::win {

// Every NAME=VALUE entry in the system's order.
std::vector<std::wstring> environment_entries();

// The name of one entry; hidden entries such as "=C:=C:\dir" begin with the separator itself.
std::wstring_view entry_name(std::wstring_view entry);

}  // namespace velmo::platform::win
