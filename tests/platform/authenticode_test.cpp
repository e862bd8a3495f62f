// The signer check on PE files signed at test time under a test authority: a good signature
// gives the signer's name; any change, a missing or cut table, or no signature fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/authenticode.hpp"
#include "support/signed_pe.hpp"
#include "support/temp_dir.hpp"

namespace velmo::platform {
namespace {

namespace fs = std::filesystem;
using Outcome = SignerCheck::Outcome;

std::string bytes_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void write_bytes(const fs::path& p, const std::string& b) { std::ofstream(p, std::ios::binary) << b; }

std::uint32_t u32_at(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

TEST(Authenticode, AnUnsignedImageOrAFileThatIsNoImageNeverPasses) {
  test::TempDir dir;
  test::write_pe(dir / "plain.dll", "unsigned");
  auto plain = check_authenticode(dir / "plain.dll");
  EXPECT_EQ(plain.outcome, Outcome::not_trusted);
  EXPECT_EQ(plain.code, kTrustNoSignature);

  auto text = check_authenticode(dir.write("notes.txt", "not an image at all"));
  EXPECT_EQ(text.outcome, Outcome::not_trusted);
  EXPECT_NE(text.code, 0u);
  auto absent = check_authenticode(dir / "absent.dll");
  EXPECT_EQ(absent.outcome, Outcome::not_trusted);
#ifndef _WIN32
  EXPECT_EQ(text.code, kTrustUnknownForm);
#endif
}

#ifdef _WIN32
TEST(Authenticode, SignedImages) {
  GTEST_SKIP() << "Linux only: the images are signed with osslsigncode, a Linux program";
}
#else
class SignedImage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::TestSigner::available()) GTEST_SKIP() << "openssl and osslsigncode are needed";
    test::write_pe(dir / "plain.dll", "latewarp");
    ASSERT_TRUE(signer.sign(dir / "plain.dll", dir / "signed.dll", "NVIDIA Corporation"));
    image = bytes_of(dir / "signed.dll");
  }
  // The certificate table's offset and length, from the image's own directory.
  std::pair<std::uint32_t, std::uint32_t> table() const {
    std::uint32_t pe = u32_at(image, 0x3C);
    std::size_t entry = pe + 24 + 112 + 4 * 8;
    return {u32_at(image, entry), u32_at(image, entry + 4)};
  }
  SignerCheck check(const std::string& bytes) {
    write_bytes(dir / "case.dll", bytes);
    return check_authenticode(dir / "case.dll");
  }

  test::TempDir dir;
  test::TestSigner signer{dir.path()};
  std::string image;
};

TEST_F(SignedImage, AGoodSignatureGivesTheSignersCommonName) {
  auto ok = check_authenticode(dir / "signed.dll");
  EXPECT_EQ(ok.outcome, Outcome::signed_by);
  EXPECT_EQ(ok.signer, "NVIDIA Corporation");

  ASSERT_TRUE(signer.sign(dir / "plain.dll", dir / "other.dll", "Contoso Tools Ltd"));
  EXPECT_EQ(check_authenticode(dir / "other.dll").signer, "Contoso Tools Ltd");
}

TEST_F(SignedImage, EveryChangeOrDamageFailsWithTheCodeWindowsWouldGive) {
  auto [offset, length] = table();
  ASSERT_GT(offset, 0u);
  ASSERT_EQ(offset + length, image.size());
  const std::size_t pe = u32_at(image, 0x3C);
  const std::size_t entry = pe + 24 + 112 + 4 * 8;

  struct Case {
    const char* what;
    std::string bytes;
    std::uint32_t code;
  };
  std::string code_byte = image;
  code_byte[0x200 + 7] ^= 0x01;
  std::string header_byte = image;
  header_byte[pe + 8] ^= 0x01;  // the time stamp: covered by the hash too
  // The signer's signature value ends the PKCS#7 structure (a SEQUENCE with a two-byte length).
  const std::size_t der = offset + 8;
  ASSERT_EQ(static_cast<unsigned char>(image[der + 1]), 0x82);
  const std::size_t der_end =
      der + 4 + (static_cast<unsigned char>(image[der + 2]) << 8) + static_cast<unsigned char>(image[der + 3]);
  std::string signature_byte = image;
  signature_byte[der_end - 10] ^= 0x01;
  std::string no_table = image.substr(0, offset);
  no_table.replace(entry, 8, std::string(8, '\0'));
  std::string cut = image.substr(0, offset + length / 2);
  std::string trailing = image + std::string(16, 'x');
  std::string checksum = image;
  checksum[pe + 24 + 64] ^= 0x5a;  // outside the hash: still good

  const Case cases[] = {
      {"a code byte", code_byte, kTrustBadDigest},
      {"a header byte", header_byte, kTrustBadDigest},
      {"a byte of the signature", signature_byte, kTrustBadDigest},
      {"the table removed", no_table, kTrustNoSignature},
      {"the table cut short", cut, 0},
      {"bytes after the table", trailing, kTrustBadDigest},
  };
  for (const auto& c : cases) {
    auto result = check(c.bytes);
    EXPECT_EQ(result.outcome, Outcome::not_trusted) << c.what;
    EXPECT_NE(result.code, 0u) << c.what;
    if (c.code != 0) {
      EXPECT_EQ(result.code, c.code) << c.what;
    }
  }
  EXPECT_EQ(check(checksum).outcome, Outcome::signed_by);
}
#endif

}  // namespace
}  // namespace velmo::platform
