// The Authenticode signer of a PE file (a .dll or .exe): whether its signature holds over the
// file as it is, and whose it is. A file that cannot be checked never passes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace velmo::platform {

// The trust results a failed check reports, in the codes the Windows trust provider gives.
inline constexpr std::uint32_t kTrustNoSignature = 0x800B0100;    // TRUST_E_NOSIGNATURE
inline constexpr std::uint32_t kTrustBadDigest = 0x80096010;      // TRUST_E_BAD_DIGEST
inline constexpr std::uint32_t kTrustUnknownForm = 0x800B0003;    // TRUST_E_SUBJECT_FORM_UNKNOWN

struct SignerCheck {
  enum class Outcome {
    signed_by,           // the signature holds; `signer` is the signer's display name
    not_trusted,         // `code` says why
    no_provider_data,
    no_signer,
    no_certificate,
    no_name,             // the signer's certificate names no one
  } outcome = Outcome::not_trusted;
  std::uint32_t code = kTrustNoSignature;
  std::string signer;  // UTF-8
};

// Checks the signature of the file at `path` without revocation checks or any user interface.
// The signer's name is the certificate's simple display name (its common name first).
SignerCheck check_authenticode(const std::filesystem::path& path);

}  // namespace velmo::platform
