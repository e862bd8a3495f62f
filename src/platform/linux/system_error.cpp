#include "platform/system_error.hpp"

#include <cstring>

namespace velmo::platform {

std::string system_error_text(int code) { return std::strerror(code); }

}  // namespace velmo::platform
