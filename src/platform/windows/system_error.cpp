/*
 * Gives a signed error code its system text through win::error_text.
 */
#include "platform/system_error.hpp"

#include "platform/windows/text.hpp"

namespace velmo::platform {

std::string system_error_text(int code) { return win::error_text(static_cast<unsigned long>(code)); }

}  // namespace velmo::platform
