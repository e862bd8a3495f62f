/*
 * Words a silent wait in seconds, fractions kept: 1500 ms reads as 1.5 s.
 */
#include "platform/https.hpp"

#include <fmt/format.h>

namespace velmo::platform {

std::string https_silence_text(std::chrono::milliseconds wait) {
  return fmt::format("no data received for {} s", std::chrono::duration<double>(wait).count());
}

}  // namespace velmo::platform
