// The process scan: each numbered folder of /proc, named by its comm (what a program under Wine
// calls itself, "rtss.exe", where its executable link names the loader), or by the executable's
// file name where the kernel cut comm at 15 characters.
#include "platform/running_programs.hpp"

#include <cctype>
#include <filesystem>
#include <fstream>

namespace velmo::platform {

std::vector<std::string> running_program_names() {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    std::string name;
    {
      std::ifstream comm(entry.path() / "comm");
      std::getline(comm, name);
    }
    if (name.size() == 15) {
      std::error_code link_ec;
      std::string exe = fs::read_symlink(entry.path() / "exe", link_ec).filename().string();
      if (!link_ec && exe.starts_with(name)) name = exe;
    }
    if (name.empty()) continue;
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace velmo::platform
