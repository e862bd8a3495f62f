// Written once over the system's own words, for every system.
#include "platform/system_error.hpp"

namespace velmo::platform {

std::string os_error_text(int code) {
  return system_error_text(code) + " (os error " + std::to_string(code) + ")";
}

}  // namespace velmo::platform
