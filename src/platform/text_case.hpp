// Letter case beyond ASCII: the full Unicode lower-case mapping of a UTF-8 text, with its
// context rules (a capital sigma that ends a word becomes a final sigma), and whether this
// system's file names ignore case.
#pragma once

#include <string>
#include <string_view>

namespace velmo::platform {

// Invalid UTF-8 sequences come back as U+FFFD.
std::string unicode_lower(std::string_view utf8);

#ifdef _WIN32
inline constexpr bool kFileNamesIgnoreCase = true;
#else
inline constexpr bool kFileNamesIgnoreCase = false;
#endif

}  // namespace velmo::platform
