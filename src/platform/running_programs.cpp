// Written once over the facility's interface, for every system.
#include "platform/running_programs.hpp"

namespace velmo::platform {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

}  // namespace

std::vector<std::string> parse_tasklist_csv(std::string_view output) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    while (!line.empty() && is_space(line.front())) line.remove_prefix(1);
    while (!line.empty() && is_space(line.back())) line.remove_suffix(1);
    if (!line.empty() && line.front() == '"') {
      line.remove_prefix(1);
      std::string name(line.substr(0, line.find('"')));
      for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
      names.push_back(std::move(name));
    }
    start = end + 1;
  }
  return names;
}

}  // namespace velmo::platform
