// Stands in for the desktop's opener (xdg-open): appends its arguments, one per line, to
// "calls.txt" beside itself, so a test can see what the launcher asked to open.
#include <filesystem>
#include <fstream>

int main(int argc, char** argv) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::ofstream out(self.parent_path() / "calls.txt", std::ios::app);
  for (int i = 1; i < argc; ++i) out << argv[i] << '\n';
  return 0;
}
