// The arguments the launcher was started with, kept by the entry point before the window
// toolkit takes its own out of them, for the commands that read them later.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

namespace velmo {

// One argument as the system hands it over: bytes on Linux, UTF-16 on Windows. A folder name
// that is not valid Unicode passes through unchanged.
using NativeArg = std::filesystem::path::string_type;

// Kept once at start, the program's own path first.
void keep_process_args(std::vector<NativeArg> args);
std::span<const NativeArg> process_args();

}  // namespace velmo
