/*
 * Builds minimal 64-bit PE images in memory and signs them by running openssl and osslsigncode as
 * child processes. TestSigner keeps its keys and certificates as files in one folder: the first
 * signature makes the authority, the first use of a name makes its certificate, and later
 * signatures reuse both. A step whose tool fails makes sign return false, and the steps after it
 * are not run.
 */
#include "support/signed_pe.hpp"

#include <cctype>
#include <cstdint>
#include <fstream>
#include <map>
#include <vector>

#include "platform/process.hpp"

namespace velmo::test {
namespace fs = std::filesystem;

namespace {

void put(std::string& b, std::size_t at, std::uint64_t value, int bytes) {
  // Writes little-endian, as PE fields are stored: 0x80 in four bytes becomes 80 00 00 00. The
  // caller must keep at + bytes within the string.
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

bool run(const std::string& program, std::vector<std::string> args) {
  platform::ChildSpec spec{.program = program, .args = std::move(args), .capture_output = false};
  auto status = platform::run_to_end(spec);
  return status && status->code == 0;
}

std::string slug(std::string_view name) {
  std::string out;
  // Makes a file name from a certificate name: "Acme, Inc." becomes "Acme__Inc_". The cast keeps
  // negative char values out of isalnum, where they are undefined.
  for (char c : name) out += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return out;
}

}  // namespace

std::string make_pe(std::string_view seed, std::size_t section_size) {
  // In decimal the offsets are 128, 152 and 392. The section header takes 40 bytes and so ends at
  // 432, inside the 512 bytes kept for headers.
  constexpr std::size_t pe = 0x80, optional = pe + 24, section = optional + 240, headers = 0x200;
  std::string b(headers + section_size, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  put(b, 0x3C, pe, 4);
  // The explicit length keeps the two zero bytes, at which a plain C string would end.
  b.replace(pe, 4, std::string("PE\0\0", 4));
  put(b, pe + 4, 0x8664, 2);    // x86-64
  put(b, pe + 6, 1, 2);         // one section
  put(b, pe + 20, 240, 2);      // size of the optional header
  put(b, pe + 22, 0x2022, 2);   // executable image, large addresses, DLL
  put(b, optional, 0x20b, 2);   // PE32+
  put(b, optional + 4, section_size, 4);
  put(b, optional + 20, 0x1000, 4);
  put(b, optional + 24, 0x180000000ull, 8);
  put(b, optional + 32, 0x1000, 4);
  // Section data lies in the file in units of 0x200 bytes, which is why the headers fill exactly
  // one unit and section_size must be a multiple of it.
  put(b, optional + 36, 0x200, 4);
  put(b, optional + 40, 6, 2);
  put(b, optional + 48, 6, 2);
  // The size in memory is one page for the headers plus the section rounded up to whole pages: 512
  // bytes give 0x1000 + 0x1000 = 0x2000.
  put(b, optional + 56, 0x1000 + ((section_size + 0xfff) & ~std::size_t{0xfff}), 4);
  put(b, optional + 60, headers, 4);
  put(b, optional + 68, 2, 2);
  put(b, optional + 70, 0x160, 2);
  put(b, optional + 72, 0x100000, 8);
  put(b, optional + 80, 0x1000, 8);
  put(b, optional + 88, 0x100000, 8);
  put(b, optional + 96, 0x1000, 8);
  put(b, optional + 108, 16, 4);
  b.replace(section, 5, ".text");
  put(b, section + 8, section_size, 4);
  put(b, section + 12, 0x1000, 4);
  put(b, section + 16, section_size, 4);
  put(b, section + 20, headers, 4);
  put(b, section + 36, 0x60000020, 4);
  for (std::size_t i = 0; i < section_size; ++i) {
    // The seed repeats through the section, "ab" giving "abab...", so different seeds can give
    // images with different contents. An empty seed takes a fixed byte, because the modulo would
    // otherwise divide by zero.
    b[headers + i] = seed.empty() ? '\xC3' : seed[i % seed.size()];
  }
  return b;
}

void write_pe(const fs::path& path, std::string_view seed, std::size_t section_size) {
  std::ofstream(path, std::ios::binary) << make_pe(seed, section_size);
}

TestSigner::TestSigner(fs::path folder) : folder_(std::move(folder)) {}

bool TestSigner::available() {
  return platform::run_capture("openssl", {"version"}).has_value() &&
         platform::run_capture("osslsigncode", {"--version"}).has_value();
}

bool TestSigner::ensure_authority() {
  if (authority_) return true;
  // A failed attempt leaves the flag false, so the next signature tries again.
  authority_ = run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                               "/CN=Velmo Test Code Authority", "-keyout", (folder_ / "ca.key").string(),
                               "-out", (folder_ / "ca.crt").string(), "-addext",
                               "basicConstraints=critical,CA:TRUE", "-addext",
                               "keyUsage=critical,keyCertSign"});
  return authority_;
}

bool TestSigner::ensure_certificate(std::string_view common_name, fs::path& key, fs::path& chain) {
  const std::string base = slug(common_name);
  key = folder_ / (base + ".key");
  chain = folder_ / (base + ".chain.crt");
  // key and chain are set before this return because sign needs both paths even when nothing is
  // made. The chain is written last, after openssl has succeeded.
  if (fs::exists(chain)) return true;
  const fs::path cert = folder_ / (base + ".crt");
  bool made = run("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                              "/CN=" + std::string(common_name), "-CA", (folder_ / "ca.crt").string(),
                              "-CAkey", (folder_ / "ca.key").string(), "-keyout", key.string(), "-out",
                              cert.string(), "-addext", "extendedKeyUsage=codeSigning", "-addext",
                              "basicConstraints=CA:FALSE"});
  if (!made) return false;
  std::ofstream out(chain, std::ios::binary);
  // The signing certificate comes first and its issuer after it. The temporary input streams live
  // until the end of the statement, so their buffers stay valid while they are copied.
  out << std::ifstream(cert, std::ios::binary).rdbuf() << std::ifstream(folder_ / "ca.crt", std::ios::binary).rdbuf();
  return static_cast<bool>(out);
}

bool TestSigner::sign(const fs::path& in, const fs::path& out, std::string_view common_name) {
  fs::path key, chain;
  // The authority must come first, since the certificate is signed with its key.
  if (!ensure_authority() || !ensure_certificate(common_name, key, chain)) return false;
  std::error_code ec;
  // A missing output is no error here, and removing an old one means that a failed run leaves no
  // earlier result to be taken for its own.
  fs::remove(out, ec);
  return run("osslsigncode", {"sign", "-certs", chain.string(), "-key", key.string(), "-h", "sha256", "-n",
                              "Velmo test", "-in", in.string(), "-out", out.string()});
}

}  // namespace velmo::test
