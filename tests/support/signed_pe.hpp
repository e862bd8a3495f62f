// Small PE images for the signer checks, and a test certificate authority that signs them with
// osslsigncode under certificates of any name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace velmo::test {

// A DLL of one code section of `section_size` bytes (a multiple of 512), filled from `seed`.
std::string make_pe(std::string_view seed, std::size_t section_size = 512);
// The same, written to `path`.
void write_pe(const std::filesystem::path& path, std::string_view seed, std::size_t section_size = 512);

// A certificate authority made in `folder` with openssl; each name gets a code-signing
// certificate under it the first time it signs.
class TestSigner {
 public:
  explicit TestSigner(std::filesystem::path folder);
  // True when the machine has what signing needs (openssl and osslsigncode).
  static bool available();
  // Signs `in` into `out` as `common_name`; false when a tool failed.
  bool sign(const std::filesystem::path& in, const std::filesystem::path& out, std::string_view common_name);

 private:
  bool ensure_authority();
  bool ensure_certificate(std::string_view common_name, std::filesystem::path& key,
                          std::filesystem::path& chain);
  std::filesystem::path folder_;
  bool authority_ = false;
};

}  // namespace velmo::test
