// Authenticode with OpenSSL: the PE headers locate the certificate table, its PKCS#7 signature is
// verified over its signed content, and the image hash it carries is compared with one computed
// over the file without the checksum, the table's directory entry and the table. Trust in the
// signer's chain is not checked here: the callers pin each file's SHA-256.
#include "platform/authenticode.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace velmo::platform {
namespace {

constexpr std::string_view kIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";
constexpr std::string_view kPeImageDataOid = "1.3.6.1.4.1.311.2.1.15";
constexpr std::uint16_t kPkcsSignedData = 0x0002;

SignerCheck refused(std::uint32_t code) { return {.outcome = SignerCheck::Outcome::not_trusted, .code = code}; }

std::uint32_t le(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

class PeFile {
 public:
  explicit PeFile(const std::filesystem::path& path) : in_(path, std::ios::binary) {
    if (in_) {
      in_.seekg(0, std::ios::end);
      size_ = static_cast<std::uint64_t>(in_.tellg());
    }
  }
  bool is_open() const { return static_cast<bool>(in_); }
  std::uint64_t size() const { return size_; }

  bool read(std::uint64_t offset, void* out, std::size_t count) {
    if (offset > size_ || count > size_ - offset) return false;
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(offset));
    in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
    return static_cast<std::size_t>(in_.gcount()) == count;
  }
  std::optional<std::uint32_t> u32(std::uint64_t offset) {
    unsigned char b[4];
    if (!read(offset, b, 4)) return std::nullopt;
    return le(b, 4);
  }
  std::optional<std::uint16_t> u16(std::uint64_t offset) {
    unsigned char b[2];
    if (!read(offset, b, 2)) return std::nullopt;
    return static_cast<std::uint16_t>(le(b, 2));
  }

  // Feeds [from, to) to the digest.
  bool hash(EVP_MD_CTX* ctx, std::uint64_t from, std::uint64_t to) {
    if (to < from || to > size_) return false;
    std::vector<char> buffer(1 << 20);
    in_.clear();
    in_.seekg(static_cast<std::streamoff>(from));
    while (from < to) {
      auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(buffer.size(), to - from));
      in_.read(buffer.data(), want);
      if (in_.gcount() != want) return false;
      if (EVP_DigestUpdate(ctx, buffer.data(), static_cast<std::size_t>(want)) != 1) return false;
      from += static_cast<std::uint64_t>(want);
    }
    return true;
  }

 private:
  std::ifstream in_;
  std::uint64_t size_ = 0;
};

struct Layout {
  std::uint64_t checksum = 0;   // offset of the 4-byte checksum
  std::uint64_t directory = 0;  // offset of the 8-byte certificate table entry
  std::uint64_t table = 0;      // the table's offset and length; 0 when unsigned
  std::uint64_t table_size = 0;
};

std::optional<Layout> read_layout(PeFile& pe) {
  unsigned char mz[2];
  if (!pe.read(0, mz, 2) || mz[0] != 'M' || mz[1] != 'Z') return std::nullopt;
  auto pe_offset = pe.u32(0x3C);
  if (!pe_offset) return std::nullopt;
  unsigned char sig[4];
  if (!pe.read(*pe_offset, sig, 4) || std::memcmp(sig, "PE\0\0", 4) != 0) return std::nullopt;
  auto optional_size = pe.u16(*pe_offset + 20);
  std::uint64_t optional = *pe_offset + 24ull;
  auto magic = pe.u16(optional);
  if (!optional_size || !magic) return std::nullopt;
  std::uint64_t count_at = 0, directories = 0;
  if (*magic == 0x10b) {
    count_at = optional + 92;
    directories = optional + 96;
  } else if (*magic == 0x20b) {
    count_at = optional + 108;
    directories = optional + 112;
  } else {
    return std::nullopt;
  }
  auto count = pe.u32(count_at);
  Layout out{.checksum = optional + 64, .directory = directories + 4 * 8};
  if (!count || *count < 5 || out.directory + 8 > optional + *optional_size) return std::nullopt;
  auto table = pe.u32(out.directory);
  auto table_size = pe.u32(out.directory + 4);
  if (!table || !table_size) return std::nullopt;
  out.table = *table;
  out.table_size = *table_size;
  return out;
}

struct Freer {
  void operator()(PKCS7* p) const { PKCS7_free(p); }
  void operator()(BIO* b) const { BIO_free(b); }
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
  void operator()(STACK_OF(X509) * s) const { sk_X509_free(s); }
};
template <class T>
using Owned = std::unique_ptr<T, Freer>;

// One DER element: where it starts, its tag, where its content starts and how long that is.
struct Der {
  const unsigned char* start = nullptr;
  int tag = 0;
  const unsigned char* content = nullptr;
  long length = 0;
  const unsigned char* end() const { return content + length; }
  long whole() const { return static_cast<long>(end() - start); }
};

std::optional<Der> next_der(const unsigned char*& at, const unsigned char* end) {
  const unsigned char* p = at;
  long length = 0;
  int tag = 0, cls = 0;
  int flags = ASN1_get_object(&p, &length, &tag, &cls, end - at);
  // 0x80 is a parse error, 0x21 an indefinite length, which DER never has.
  if ((flags & 0x80) || flags == 0x21 || length > end - p) return std::nullopt;
  Der d{at, tag, p, length};
  at = p + length;
  return d;
}

std::string oid_text(const Der& element) {
  const unsigned char* p = element.start;
  ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &p, element.whole());
  if (!obj) return {};
  char text[128] = {};
  OBJ_obj2txt(text, sizeof text, obj, 1);
  ASN1_OBJECT_free(obj);
  return text;
}

// The content the signature covers (the SpcIndirectDataContent without its own header) and the
// image digest with its algorithm, or nothing when it is not an Authenticode image signature.
struct Indirect {
  const unsigned char* signed_content = nullptr;
  long signed_length = 0;
  const EVP_MD* digest = nullptr;
  std::vector<unsigned char> image_hash;
};

std::optional<Indirect> read_indirect(PKCS7* p7) {
  if (!PKCS7_type_is_signed(p7) || !p7->d.sign || !p7->d.sign->contents) return std::nullopt;
  PKCS7* inner = p7->d.sign->contents;
  char type[64] = {};
  OBJ_obj2txt(type, sizeof type, inner->type, 1);
  if (type != kIndirectDataOid || !inner->d.other || inner->d.other->type != V_ASN1_SEQUENCE) {
    return std::nullopt;
  }
  const ASN1_STRING* seq = inner->d.other->value.sequence;
  const unsigned char* at = ASN1_STRING_get0_data(seq);
  const unsigned char* end = at + ASN1_STRING_length(seq);
  auto outer = next_der(at, end);
  if (!outer || outer->tag != V_ASN1_SEQUENCE) return std::nullopt;
  Indirect out{.signed_content = outer->content, .signed_length = outer->length};

  const unsigned char* p = outer->content;
  auto data = next_der(p, outer->end());
  auto digest_info = next_der(p, outer->end());
  if (!data || !digest_info || data->tag != V_ASN1_SEQUENCE || digest_info->tag != V_ASN1_SEQUENCE) {
    return std::nullopt;
  }
  const unsigned char* d = data->content;
  auto data_type = next_der(d, data->end());
  if (!data_type || data_type->tag != V_ASN1_OBJECT) return std::nullopt;
  if (oid_text(*data_type) != kPeImageDataOid) return std::nullopt;

  const unsigned char* q = digest_info->content;
  auto algorithm = next_der(q, digest_info->end());
  auto hash = next_der(q, digest_info->end());
  if (!algorithm || !hash || algorithm->tag != V_ASN1_SEQUENCE || hash->tag != V_ASN1_OCTET_STRING) {
    return std::nullopt;
  }
  const unsigned char* a = algorithm->content;
  auto algorithm_oid = next_der(a, algorithm->end());
  if (!algorithm_oid || algorithm_oid->tag != V_ASN1_OBJECT) return std::nullopt;
  const unsigned char* oid_der = algorithm_oid->start;
  ASN1_OBJECT* obj = d2i_ASN1_OBJECT(nullptr, &oid_der, algorithm_oid->whole());
  if (!obj) return std::nullopt;
  out.digest = EVP_get_digestbyobj(obj);
  ASN1_OBJECT_free(obj);
  if (!out.digest) return std::nullopt;
  out.image_hash.assign(hash->content, hash->end());
  return out;
}

// The certificate's simple display name: its common name, else its organisational unit, else
// its organisation, else the first e-mail address it names.
std::string display_name(X509* cert) {
  X509_NAME* subject = X509_get_subject_name(cert);
  for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName}) {
    int at = X509_NAME_get_index_by_NID(subject, nid, -1);
    if (at < 0) continue;
    unsigned char* utf8 = nullptr;
    int n = ASN1_STRING_to_UTF8(&utf8, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, at)));
    if (n < 0) continue;
    std::string name(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(n));
    OPENSSL_free(utf8);
    if (!name.empty()) return name;
  }
  auto* emails = X509_get1_email(cert);
  std::string email;
  if (emails && sk_OPENSSL_STRING_num(emails) > 0) email = sk_OPENSSL_STRING_value(emails, 0);
  X509_email_free(emails);
  return email;
}

}  // namespace

SignerCheck check_authenticode(const std::filesystem::path& path) {
  PeFile pe(path);
  if (!pe.is_open()) return refused(kTrustUnknownForm);
  auto layout = read_layout(pe);
  if (!layout) return refused(kTrustUnknownForm);
  if (layout->table == 0 || layout->table_size == 0) return refused(kTrustNoSignature);
  // The table must lie after the headers and end the file: bytes past it are covered by nothing.
  if (layout->table < layout->directory + 8 || layout->table + layout->table_size != pe.size()) {
    return refused(kTrustBadDigest);
  }

  auto entry_length = pe.u32(layout->table);
  auto entry_type = pe.u16(layout->table + 6);
  if (!entry_length || !entry_type || *entry_type != kPkcsSignedData || *entry_length < 8 ||
      *entry_length > layout->table_size) {
    return refused(kTrustNoSignature);
  }
  std::vector<unsigned char> blob(*entry_length - 8);
  if (!pe.read(layout->table + 8, blob.data(), blob.size())) return refused(kTrustNoSignature);
  const unsigned char* p = blob.data();
  Owned<PKCS7> p7(d2i_PKCS7(nullptr, &p, static_cast<long>(blob.size())));
  if (!p7) return refused(kTrustNoSignature);
  auto indirect = read_indirect(p7.get());
  if (!indirect) return refused(kTrustUnknownForm);

  Owned<BIO> content(BIO_new_mem_buf(indirect->signed_content, static_cast<int>(indirect->signed_length)));
  if (!content || PKCS7_verify(p7.get(), nullptr, nullptr, content.get(), nullptr,
                               PKCS7_NOVERIFY | PKCS7_BINARY) != 1) {
    return refused(kTrustBadDigest);
  }

  Owned<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), indirect->digest, nullptr) != 1) return refused(kTrustBadDigest);
  bool hashed = pe.hash(ctx.get(), 0, layout->checksum) &&
                pe.hash(ctx.get(), layout->checksum + 4, layout->directory) &&
                pe.hash(ctx.get(), layout->directory + 8, layout->table);
  std::array<unsigned char, EVP_MAX_MD_SIZE> image{};
  unsigned int image_size = 0;
  if (!hashed || EVP_DigestFinal_ex(ctx.get(), image.data(), &image_size) != 1 ||
      image_size != indirect->image_hash.size() ||
      !std::equal(indirect->image_hash.begin(), indirect->image_hash.end(), image.begin())) {
    return refused(kTrustBadDigest);
  }

  PKCS7_SIGNER_INFO* first = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(p7.get()), 0);
  if (!first) return {.outcome = SignerCheck::Outcome::no_signer, .code = 0};
  Owned<STACK_OF(X509)> signers(PKCS7_get0_signers(p7.get(), nullptr, 0));
  if (!signers || sk_X509_num(signers.get()) == 0) {
    return {.outcome = SignerCheck::Outcome::no_certificate, .code = 0};
  }
  std::string name = display_name(sk_X509_value(signers.get(), 0));
  if (name.empty()) return {.outcome = SignerCheck::Outcome::no_name, .code = 0};
  return {.outcome = SignerCheck::Outcome::signed_by, .code = 0, .signer = std::move(name)};
}

}  // namespace velmo::platform
