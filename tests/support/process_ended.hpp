// Whether a process has ended, asked of the system by its id: the tests check that nothing a
// stopped child started lives on.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

namespace velmo::test {

// No such process, or one that has ended and only waits to be collected by whoever adopted it
// (a zombie: that is not the test, so it cannot be asked to).
inline bool process_ended(std::uint32_t pid) {
#ifdef _WIN32
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (h == nullptr) return true;
  bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
#else
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  if (!in) return true;
  std::stringstream text;
  text << in.rdbuf();
  std::string stat = text.str();
  auto name_end = stat.rfind(')');
  return stat.empty() || (name_end != std::string::npos && stat.substr(name_end).starts_with(") Z"));
#endif
}

// The process id a fake program wrote into a file, once it is there.
inline std::optional<std::uint32_t> read_pid_file(const std::filesystem::path& file,
                                                  std::chrono::milliseconds patience = std::chrono::seconds(20)) {
  auto until = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < until) {
    std::ifstream in(file);
    std::uint32_t pid = 0;
    if (in >> pid) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

}  // namespace velmo::test
