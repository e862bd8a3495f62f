// Where the process may load libraries from on demand.
#pragma once

#include <optional>
#include <string>

namespace velmo::platform {

// Limits on-demand library loading to the system folder. Returns the system's error text when
// refused. Systems without such a search order have nothing to limit and succeed.
std::optional<std::string> restrict_dll_search();

}  // namespace velmo::platform
