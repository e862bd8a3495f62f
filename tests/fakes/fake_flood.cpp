// A core that floods its output: it reads "fake-flood.json" in its working folder,
// {"lines": N, "to": "file", "stats": true}, and writes N numbered lines to standard output, or
// straight into the file when "to" is given (the baseline a supervised run is measured against).
// With "stats" every line is a ready count that changes the statistics. Like the core's own
// line-buffered output, each line is written as it is made.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

int main() {
  std::ifstream in("fake-flood.json", std::ios::binary);
  auto script = nlohmann::json::parse(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>(), nullptr, false);
  if (!script.is_object()) return 3;
  const long long lines = script.value("lines", 0LL);
  const std::string to = script.value("to", std::string());
  const bool stats = script.value("stats", false);
  std::FILE* out = to.empty() ? stdout : std::fopen(to.c_str(), "wb");
  if (out == nullptr) return 4;
  for (long long i = 0; i < lines; ++i) {
    if (stats) {
      std::fprintf(out, "pipelines: %lld ready\n", i);
    } else {
      std::fprintf(out, "flood line %09lld of the core's output\n", i);
    }
    std::fflush(out);
  }
  if (out != stdout) std::fclose(out);
  return 0;
}
