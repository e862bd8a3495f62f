/*
 * Feeds known messages to Sha256 in differing parts and compares the digest, turned to hex, with
 * the published value, so that how the input is cut cannot matter. The second test fixes the order
 * of calls: after finish() has given its digest, later updates do not bring another.
 */
#include "platform/sha256.hpp"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace velmo::platform {
namespace {

std::string hex_of(const Sha256Digest& d) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : d) {
    out += digits[b >> 4];
    out += digits[b & 0xF];
  }
  return out;
}

TEST(PlatformSha256, KnownDigestsWhateverTheParts) {
  // 56 bytes: with the padding byte and the 8-byte length that makes 65, one more than a 64-byte
  // block holds, so a second block is needed. The cut at 55 gives update() the longest message
  // that would still fit in one.
  const std::string two_blocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  const std::string million(1'000'000, 'a');
  struct Case {
    std::vector<std::string_view> parts;
    std::string_view digest;
  };
  const std::vector<Case> cases = {
      {{}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {{"", "abc", ""}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {{two_blocks}, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {{std::string_view(two_blocks).substr(0, 55), std::string_view(two_blocks).substr(55)},
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {{std::string_view(million).substr(0, 333'333), std::string_view(million).substr(333'333)},
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    Sha256 hasher;
    for (auto part : c.parts) hasher.update(std::as_bytes(std::span(part)));
    auto digest = hasher.finish();
    ASSERT_TRUE(digest) << c.digest;
    EXPECT_EQ(hex_of(*digest), c.digest);
  }
}

TEST(PlatformSha256, AFinishedHasherGivesNoSecondDigest) {
  Sha256 hasher;
  ASSERT_TRUE(hasher.finish());
  hasher.update(std::as_bytes(std::span(std::string_view("abc"))));
  EXPECT_FALSE(hasher.finish());
}

}  // namespace
}  // namespace velmo::platform
