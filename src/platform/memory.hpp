// How much physical memory the machine has installed.
#pragma once

#include <cstdint>
#include <optional>

namespace velmo::platform {

// Total physical memory in bytes, or nothing when the system does not say.
std::optional<std::uint64_t> physical_memory_bytes();

}  // namespace velmo::platform
