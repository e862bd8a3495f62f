// Stands in for a launcher that another one starts: writes the folder it was started in, then
// the arguments it was given, one a line, into "launcher-record.txt" beside its own executable,
// and exits with 0. The file appears whole, so a reader never sees half.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

std::string utf8(const std::filesystem::path& p) {
  auto s = p.u8string();
  return std::string(s.begin(), s.end());
}

std::filesystem::path own_path() {
#ifdef _WIN32
  std::wstring buffer(32768, L'\0');
  DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n);
  return std::filesystem::path(buffer);
#else
  return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

int record(const std::vector<std::string>& args) {
  std::error_code ec;
  std::filesystem::path path = own_path().parent_path() / "launcher-record.txt";
  std::filesystem::path part = path;
  part += ".part";
  {
    std::ofstream out(part, std::ios::binary);
    out << utf8(std::filesystem::current_path(ec)) << '\n';
    for (const auto& a : args) out << a << '\n';
  }
  std::filesystem::rename(part, path, ec);
  return ec ? 1 : 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(utf8(std::filesystem::path(argv[i])));
  return record(args);
}
#else
int main(int argc, char** argv) { return record(std::vector<std::string>(argv + 1, argv + argc)); }
#endif
