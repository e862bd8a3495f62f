// The launcher's own process: its environment, its executable, its processors.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace velmo::platform {

std::optional<std::string> get_env(const std::string& name);
void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

// The full path of the running executable, when the system can tell it.
std::optional<std::filesystem::path> executable_path();

// Logical processors this process may use; 0 when the system cannot tell.
std::uint64_t logical_processors();

// Starts a function on a new thread with the given stack size and waits for it to end.
// False when the thread could not be created.
bool run_on_thread_with_stack(std::size_t stack_bytes, void (*fn)(void*), void* arg);

}  // namespace velmo::platform
