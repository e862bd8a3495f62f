// The signer check of a 256 MiB signed PE image (signature, image hash, signer's name), against
// osslsigncode verify of the same file in the same run. VELMO_BENCH_MIB sets another size.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

#include "platform/authenticode.hpp"
#include "platform/process.hpp"
#include "support/signed_pe.hpp"
#include "support/temp_dir.hpp"

namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main() {
  using namespace velmo;
  if (!test::TestSigner::available()) {
    std::fprintf(stderr, "needs openssl and osslsigncode\n");
    return 1;
  }
  const char* mib_env = std::getenv("VELMO_BENCH_MIB");
  const std::size_t mib = mib_env ? std::strtoull(mib_env, nullptr, 10) : 256;
  test::TempDir dir;
  std::filesystem::create_directories(dir.path() / "ca");
  test::TestSigner signer(dir.path() / "ca");
  test::write_pe(dir.path() / "plain.dll", "bench", mib << 20);
  if (!signer.sign(dir.path() / "plain.dll", dir.path() / "signed.dll", "NVIDIA Corporation")) {
    std::fprintf(stderr, "signing failed\n");
    return 1;
  }
  auto t0 = Clock::now();
  auto check = platform::check_authenticode(dir.path() / "signed.dll");
  auto ours = Clock::now() - t0;
  if (check.outcome != platform::SignerCheck::Outcome::signed_by || check.signer != "NVIDIA Corporation") {
    std::fprintf(stderr, "the check did not pass the file\n");
    return 1;
  }
  // Its exit code says whether the chain reaches a trusted root, which the test authority does
  // not: the time of its signature and hash work is what counts here.
  platform::ChildSpec spec;
  spec.program = "osslsigncode";
  spec.args = {"verify", "-in", (dir.path() / "signed.dll").string()};
  spec.capture_output = false;
  auto t1 = Clock::now();
  auto verified = platform::run_to_end(spec);
  auto theirs = Clock::now() - t1;
  if (!verified) {
    std::fprintf(stderr, "osslsigncode did not start\n");
    return 1;
  }
  fmt::print("signer check of a {} MiB signed image: {:.2f} s\n", mib, seconds(ours));
  fmt::print("osslsigncode verify of the same file:   {:.2f} s (exit code {})\n", seconds(theirs), verified->code);
  fmt::print("ratio check / osslsigncode: {:.2f}\n", seconds(ours) / seconds(theirs));
  return 0;
}
