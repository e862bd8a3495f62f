// The SHA-256 of bytes as 64 lower-case hexadecimal digits, for tests that pin a digest.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "main/file_helpers.hpp"
#include "platform/sha256.hpp"

namespace velmo::test {

inline std::string sha256_hex(std::string_view bytes) {
  platform::Sha256 h;
  h.update(std::as_bytes(std::span(bytes.data(), bytes.size())));
  std::string out;
  push_hex_lower(std::span<const unsigned char>(*h.finish()), out);
  return out;
}

}  // namespace velmo::test
