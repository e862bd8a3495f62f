#include "platform/dll_search.hpp"

namespace velmo::platform {

// Shared objects are found by the loader's fixed rules here; there is no search order to limit.
std::optional<std::string> restrict_dll_search() { return std::nullopt; }

}  // namespace velmo::platform
