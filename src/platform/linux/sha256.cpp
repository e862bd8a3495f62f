#include "platform/sha256.hpp"

#include <openssl/evp.h>

namespace velmo::platform {

struct Sha256::Impl {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx != nullptr && EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) == 1;
  ~Impl() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::byte> bytes) {
  if (impl_->ok && !bytes.empty()) {
    impl_->ok = EVP_DigestUpdate(impl_->ctx, bytes.data(), bytes.size()) == 1;
  }
}

std::optional<Sha256Digest> Sha256::finish() {
  Sha256Digest out{};
  unsigned int len = 0;
  if (!impl_->ok || EVP_DigestFinal_ex(impl_->ctx, out.data(), &len) != 1 || len != out.size()) {
    impl_->ok = false;
    return std::nullopt;
  }
  impl_->ok = false;  // spent
  return out;
}

}  // namespace velmo::platform
