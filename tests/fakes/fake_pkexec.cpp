// Stands in for pkexec. Its answer comes from "fake-pkexec.json" beside it: {"answer":
// "approve"} (the default) runs the program in its place, "dismiss" ends with 126 as a dismissed
// prompt does, "refuse" with 127. Each start appends its arguments as one JSON line to
// "fake-pkexec-calls.jsonl" beside it. Like pkexec, it runs the program in another folder than
// its own working folder (its own folder, standing for the target user's home), so a caller
// that needs a folder must enter it on the elevated side.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace fs = std::filesystem;

int main(int argc, char** argv) {
#ifdef _WIN32
  (void)argc;
  (void)argv;
  return 127;  // Windows asks through PowerShell, not pkexec
#else
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  std::vector<std::string> args(argv + 1, argv + argc);
  {
    std::ofstream calls(here / "fake-pkexec-calls.jsonl", std::ios::app | std::ios::binary);
    calls << nlohmann::json{{"args", args}, {"cwd", fs::current_path().string()}}.dump() << '\n';
  }
  std::string answer = "approve";
  if (std::ifstream in(here / "fake-pkexec.json", std::ios::binary); in) {
    auto j = nlohmann::json::parse(std::istreambuf_iterator<char>(in),
                                   std::istreambuf_iterator<char>(), nullptr, false);
    if (j.is_object()) answer = j.value("answer", answer);
  }
  if (answer == "dismiss") return 126;
  if (answer == "refuse" || args.empty()) return 127;
  if (chdir(here.c_str()) != 0) return 127;
  execv(argv[1], argv + 1);
  return 127;
#endif
}
