#include "platform/environment_names.hpp"

#include <cstring>

extern char** environ;

namespace velmo::platform {

std::vector<std::string> environment_names() {
  std::vector<std::string> names;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const char* eq = std::strchr(*e, '=');
    names.emplace_back(*e, eq != nullptr ? static_cast<size_t>(eq - *e) : std::strlen(*e));
  }
  return names;
}

}  // namespace velmo::platform
