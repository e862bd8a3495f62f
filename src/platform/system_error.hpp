// The system's own words for one of its error codes: an errno value on Linux, a Win32 code on
// Windows, as the platform layer's calls report them.
#pragma once

#include <string>

namespace velmo::platform {

std::string system_error_text(int code);

// The same words followed by " (os error N)", the form the launcher's error reports take.
std::string os_error_text(int code);

}  // namespace velmo::platform
