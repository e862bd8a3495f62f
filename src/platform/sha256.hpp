// SHA-256 from the system's own cryptography: OpenSSL on Linux, CNG (bcrypt) on Windows.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>

namespace velmo::platform {

using Sha256Digest = std::array<unsigned char, 32>;

// A digest fed in parts. A failure of the system's hasher is kept and reported by finish().
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::span<const std::byte> bytes);
  // The digest of all bytes given, or nothing when the system's hasher failed. Once only.
  std::optional<Sha256Digest> finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::platform
