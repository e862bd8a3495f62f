// Stands in for explorer.exe, xdg-open, powershell.exe and pkexec: writes the arguments it was
// given, one a line, into the file that VELMO_FAKE_RECORD names, and exits with the code that
// VELMO_FAKE_EXIT gives (0 without it). The file appears whole, so a reader never sees half.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

int record(const std::vector<std::string>& args) {
  const char* target = std::getenv("VELMO_FAKE_RECORD");
  if (target == nullptr) return 2;
  std::filesystem::path path(target);
  std::filesystem::path part = path;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary);
    for (const auto& a : args) out << a << '\n';
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  if (ec) return 1;
  const char* code = std::getenv("VELMO_FAKE_EXIT");
  return code == nullptr ? 0 : std::atoi(code);
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    auto s = std::filesystem::path(argv[i]).u8string();
    args.emplace_back(s.begin(), s.end());
  }
  return record(args);
}
#else
int main(int argc, char** argv) { return record(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
