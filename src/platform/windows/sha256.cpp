/*
 * Computes a SHA-256 digest piece by piece with the Windows CNG library. The ok flag in Impl
 * carries a failure from any step forward: update then does nothing and finish returns no value.
 */
#include "platform/sha256.hpp"

#include <windows.h>

#include <bcrypt.h>

#include <algorithm>

namespace velmo::platform {

struct Sha256::Impl {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = false;
  Impl() {
    ok = BCRYPT_SUCCESS(
             BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
         BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  }
  ~Impl() {
    // The hash goes before the provider it was created from; either may be null after a failed
    // constructor.
    if (hash) BCryptDestroyHash(hash);
    if (algorithm) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::byte> bytes) {
  // BCryptHashData takes a ULONG count: larger spans go in parts.
  while (impl_->ok && !bytes.empty()) {
    // At most 1 GiB a turn: a span of 2.5 GiB takes three calls.
    auto part = bytes.first(std::min<size_t>(bytes.size(), 1u << 30));
    impl_->ok = BCRYPT_SUCCESS(BCryptHashData(
        impl_->hash, reinterpret_cast<PUCHAR>(const_cast<std::byte*>(part.data())),
        static_cast<ULONG>(part.size()), 0));
    bytes = bytes.subspan(part.size());
  }
}

std::optional<Sha256Digest> Sha256::finish() {
  Sha256Digest out{};
  bool done = impl_->ok && BCRYPT_SUCCESS(BCryptFinishHash(impl_->hash, out.data(),
                                                            static_cast<ULONG>(out.size()), 0));
  // Cleared on success too, so a second finish gives no value.
  impl_->ok = false;  // spent
  if (!done) return std::nullopt;
  return out;
}

}  // namespace velmo::platform
