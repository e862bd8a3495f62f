/*
 * Runs an HTTPS server on a loopback port that plays back scripted replies under a certificate
 * authority of its own. One thread accepts clients, and each connection gets a thread that serves
 * a single request: optional tunnel, TLS handshake, request head, route lookup, reply, close.
 * mutex_ guards the routes, the recorded requests, the connection list and the counters, and
 * changed_ wakes the tests that wait on them. The stop byte is not read back, so one write wakes
 * the acceptor and every paused connection, and the destructor can join all threads before it
 * frees what they use.
 */
#include "support/tls_server.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fmt/format.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "main/file_helpers.hpp"
#include "main/http_urls.hpp"
#include "platform/sha256.hpp"
#include "support/loopback_socket.hpp"
#include "support/test_release_hosts.hpp"

namespace velmo::test {

namespace {

[[noreturn]] void fail_setup(const std::string& what) {
  // Takes the oldest error from OpenSSL's queue. The queue may be empty when a socket or file call
  // failed, and the detail then stays blank.
  unsigned long e = ERR_get_error();
  char detail[256] = {};
  if (e != 0) ERR_error_string_n(e, detail, sizeof detail);
  throw std::runtime_error(fmt::format("test TLS server: {} {}", what, detail));
}

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  // Some values are computed from the certificates in this context: "hash" from the subject's
  // public key, "keyid" from the issuer's key identifier. The key must therefore be set before
  // this call, and the issuer must already carry its identifier.
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  if (!ext) fail_setup("certificate extension");
  // X509_add_ext stores a copy, so the original is still ours to free.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// A self-signed authority when `issuer` is null, else a server certificate for `alt_names`.
Cert make_cert(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key,
               long serial, const std::string& alt_names = {}) {
  Cert cert(X509_new());
  // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Starting an hour in the past keeps the certificate valid for a client whose clock runs
  // slightly behind.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7L * 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(cert.get()), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  X509* signer = issuer ? issuer : cert.get();
  X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
  add_extension(cert.get(), signer, NID_subject_key_identifier, "hash");
  if (!issuer) {
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    add_extension(cert.get(), signer, NID_authority_key_identifier, "keyid");
    add_extension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    add_extension(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
    add_extension(cert.get(), signer, NID_ext_key_usage, "serverAuth");
    add_extension(cert.get(), signer, NID_subject_alt_name, alt_names);
  }
  // Signing comes last because the signature covers every field and extension set above.
  if (!X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256())) fail_setup("signing");
  return cert;
}

// SSL_write takes an int length, so large buffers go out in pieces of at most 1 MiB. An empty
// buffer succeeds without a call, since SSL_write is not defined for zero bytes.
bool write_all(SSL* ssl, const char* data, std::size_t size) {
  while (size > 0) {
    int chunk = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
    int n = SSL_write(ssl, data, chunk);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

const char* reason_of(int status) {
  switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Scripted";
  }
}

}  // namespace

// ---- Replies.

Reply Reply::text(std::string body, int status) {
  Reply r;
  r.status = status;
  r.body.push_back({.bytes = std::move(body)});
  return r;
}

Reply Reply::status_only(int status) { return text("", status); }

Reply Reply::redirect(std::string location, int status) {
  Reply r = status_only(status);
  r.header("Location", std::move(location));
  return r;
}

// Only the length is stored; send_reply produces the bytes while sending, so a very large body
// costs no memory.
Reply Reply::generated(std::uint64_t size) {
  Reply r;
  r.body.push_back({.generated = size});
  return r;
}

Reply Reply::paced(std::string part, int count, milliseconds gap) {
  Reply r;
  // The gap comes before each part, the first included: three parts with a gap of 100 ms take at
  // least 300 ms.
  for (int i = 0; i < count; ++i) r.body.push_back({.bytes = part, .delay = gap});
  return r;
}

Reply& Reply::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::uint64_t Reply::body_size() const {
  std::uint64_t n = 0;
  // A part with a generated length counts by that length alone; its bytes are ignored here and
  // when sending.
  for (const auto& p : body) n += p.generated ? p.generated : p.bytes.size();
  return n;
}

std::string Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    // Header names compare without regard to case and the first match wins. An absent header and
    // an empty one both give an empty string.
    if (lower(k) == lower(name)) return v;
  }
  return {};
}

std::string pattern_bytes(std::uint64_t offset, std::size_t count) {
  std::string out(count, '\0');
  // Each byte depends only on its position, so any slice can be made alone: offset 250 with count
  // 3 gives 250, 0, 1.
  for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>((offset + i) % 251);
  return out;
}

// Gives the hash of the body that Reply::generated(size) sends, without holding it whole. A size
// of 1500000 is hashed as one block of 1028096 bytes and a rest of 471904.
std::string pattern_sha256_hex(std::uint64_t size) {
  platform::Sha256 hasher;
  constexpr std::size_t kBlock = 251 * 4096;  // whole periods: every block is the same bytes
  static const std::string block = pattern_bytes(0, kBlock);
  for (std::uint64_t done = 0; done < size;) {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, kBlock));
    hasher.update(std::as_bytes(std::span(block.data(), n)));
    done += n;
  }
  std::string out;
  push_hex_lower(std::span<const unsigned char>(*hasher.finish()), out);
  return out;
}

std::uint16_t closed_loopback_port() {
  std::uint16_t port = net::free_loopback_port();
  if (port == 0) throw std::runtime_error("no free loopback port");
  return port;
}

std::vector<std::string> release_host_names() {
  std::vector<std::string> hosts{std::string(kTestReleaseHosts.web_host),
                                 std::string(kTestReleaseHosts.api_host)};
  for (auto h : kTestReleaseHosts.asset_hosts) hosts.emplace_back(h);
  hosts.emplace_back(mirror_host(kTestReleaseHosts));
  return hosts;
}

// ---- The server.

struct TlsServer::Connection {
  net::Socket fd = net::kNoSocket;
  void* ssl = nullptr;
  std::thread thread;
  bool done = false;
};

TlsServer::TlsServer(std::vector<std::string> hosts) : hosts_(std::move(hosts)) {
  net::start_sockets();

  // The authority signs with RSA: Wine's check of ECDSA signatures fails now and then on valid
  // ones. Its key is made once, as it takes a while; each server's authority has a name of its own.
  static const Key ca_key(EVP_RSA_gen(2048));
  Key leaf_key(EVP_EC_gen("P-256"));
  if (!ca_key || !leaf_key) fail_setup("key generation");
  // The counter separates servers within one process, and the clock value separates processes.
  static std::atomic<unsigned> made{0};
  const std::string ca_name = fmt::format("Velmo Test Authority {} {}", made++,
                                          std::chrono::steady_clock::now().time_since_epoch().count());
  Cert ca = make_cert(ca_key.get(), ca_name.c_str(), nullptr, nullptr, 1);
  std::string names = "IP:127.0.0.1";
  for (const auto& h : hosts_) names += ",DNS:" + h;
  Cert leaf = make_cert(leaf_key.get(), "Velmo test server", ca.get(), ca_key.get(), 2, names);

  ca_file_ = dir_ / "test-ca.pem";
  FILE* f = std::fopen(ca_file_.string().c_str(), "w");
  if (!f || !PEM_write_X509(f, ca.get())) fail_setup("writing the authority");
  std::fclose(f);

  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) fail_setup("context");
  ssl_ctx_ = ctx;
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  // The context takes its own references to the certificate and key, so the local owners may
  // release theirs when the constructor ends.
  if (SSL_CTX_use_certificate(ctx, leaf.get()) != 1 ||
      SSL_CTX_use_PrivateKey(ctx, leaf_key.get()) != 1) {
    fail_setup("certificate");
  }

  if (!net::make_waker(stop_)) fail_setup("waker");
  listen_fd_ = net::listen_loopback(port_);
  if (listen_fd_ == net::kNoSocket) fail_setup("listening socket");
  // The thread starts last because accept_loop uses the waker and the listening socket at once.
  acceptor_ = std::thread([this] { accept_loop(); });
}

TlsServer::~TlsServer() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock with which accept_loop adds connections: a new client is either already
    // listed and shut down below, or accept_loop sees the flag and closes it.
    stopping_ = true;
    // Unblocks handshakes, reads and writes in progress.
    for (auto& c : connections_) {
      if (!c.done) net::shut_down(c.fd);
    }
  }
  net::wake(stop_);
  if (acceptor_.joinable()) acceptor_.join();
  // With the acceptor joined, the list can no longer grow and is walked without the lock. Holding
  // it here would deadlock, since serve takes it before ending.
  for (auto& c : connections_) {
    if (c.thread.joinable()) c.thread.join();
  }
  net::close_socket(listen_fd_);
  net::close_socket(stop_.read_end);
  net::close_socket(stop_.write_end);
  SSL_CTX_free(static_cast<SSL_CTX*>(ssl_ctx_));
}

HttpTestSeam TlsServer::seam() const {
  HttpTestSeam s{.extra_ca_file = ca_file_};
  for (const auto& h : hosts_) s.connect_to.push_back(fmt::format("{}:443:127.0.0.1:{}", h, port_));
  return s;
}

void TlsServer::on(std::string target, Reply reply) {
  std::lock_guard lock(mutex_);
  // The key is a bare target or a host followed by a target. A second call for the same key
  // replaces the reply, also while the server is running.
  routes_[std::move(target)] = std::move(reply);
}

std::size_t TlsServer::request_count() const {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

std::vector<Request> TlsServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

bool TlsServer::wait_for_client_closes(std::size_t count, milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The count runs from the server's start, so a test that waits for a further close must add
  // those already seen. False means the time ran out.
  return changed_.wait_for(lock, timeout, [&] { return client_closes_ >= count; });
}

bool TlsServer::wait_until_idle(milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // This also holds before the first client has connected, so it does not show that a request was
  // made.
  return changed_.wait_for(lock, timeout, [&] { return open_connections_ == 0; });
}

void TlsServer::count_client_close() {
  std::lock_guard lock(mutex_);
  ++client_closes_;
  changed_.notify_all();
}

void TlsServer::accept_loop() {
  for (;;) {
    // Waits without a time limit. The stop signal wins even when a client is waiting too.
    if (net::wait_readable(listen_fd_, stop_.read_end, -1) == 2) return;
    net::Socket fd = net::accept_connection(listen_fd_);
    if (fd == net::kNoSocket) continue;
    std::lock_guard lock(mutex_);
    if (stopping_) {
      net::close_socket(fd);
      return;
    }
    // The thread keeps a reference to this entry, so connections_ must not move its elements as it
    // grows, and entries stay until the destructor has joined their threads.
    Connection& c = connections_.emplace_back();
    c.fd = fd;
    ++open_connections_;
    c.thread = std::thread([this, &c] { serve(c); });
  }
}

// A client that reaches the server as a tunnel (WinHTTP has no connect-to mapping) first asks
// for the host in plain text; the TLS session inside the tunnel is then as any other.
bool TlsServer::accept_tunnel(Connection& c) {
  char first = 0;
  if (!net::peek_byte(c.fd, first)) return false;
  // A TLS handshake starts with byte 0x16, so a 'C' can only be the start of CONNECT. The byte was
  // only peeked at and is still there for SSL_accept.
  if (first != 'C') return true;
  std::string head;
  char buf[1024];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
    // A tunnel client waits for the 200 before it starts TLS, so reading a full buffer here takes
    // no handshake bytes.
    std::size_t n = net::receive(c.fd, buf, sizeof buf);
    if (n == 0) return false;
    head.append(buf, n);
  }
  if (!head.starts_with("CONNECT ")) return false;
  return net::send_all(c.fd, "HTTP/1.1 200 Connection established\r\n\r\n");
}

void TlsServer::serve(Connection& c) {
  SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ssl_ctx_));
  SSL_set_fd(ssl, static_cast<int>(c.fd));
  bool clean_end = false;
  Reply reply;
  if (accept_tunnel(c) && SSL_accept(ssl) == 1) {
    std::string head;
    char buf[4096];
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
      int n = SSL_read(ssl, buf, sizeof buf);
      if (n <= 0) break;
      head.append(buf, static_cast<std::size_t>(n));
    }
    // A request head that broke off or grew past the limit is neither recorded nor answered; the
    // connection just ends.
    if (auto end = head.find("\r\n\r\n"); end != std::string::npos) {
      Request req;
      if (const char* sni = SSL_get_servername(ssl, TLSEXT_NAMETYPE_host_name)) req.sni = sni;
      std::size_t pos = head.find("\r\n");
      req.line = head.substr(0, pos);
      // The target lies between the first and the last space: "GET /a HTTP/1.1" has them at 3 and
      // 6, which leaves "/a".
      auto sp1 = req.line.find(' ');
      auto sp2 = req.line.rfind(' ');
      if (sp1 != std::string::npos && sp2 > sp1) req.target = req.line.substr(sp1 + 1, sp2 - sp1 - 1);
      // A client that came through a tunnel may still name the whole address (absolute form).
      if (auto scheme = req.target.find("://"); scheme != std::string::npos && scheme < req.target.find('/')) {
        auto path = req.target.find('/', scheme + 3);
        req.target = path == std::string::npos ? "/" : req.target.substr(path);
        req.line = req.line.substr(0, sp1 + 1) + req.target + req.line.substr(sp2);
      }
      // pos stands on the line break before the next header, and end on the one that closes the
      // last. Without headers the two are equal and the loop does not run.
      while (pos < end) {
        std::size_t next = head.find("\r\n", pos + 2);
        std::string h = head.substr(pos + 2, next - pos - 2);
        if (auto colon = h.find(':'); colon != std::string::npos) {
          std::string value = h.substr(colon + 1);
          // For a blank value find_first_not_of gives npos, and erase then clears the whole
          // string.
          value.erase(0, value.find_first_not_of(' '));
          req.headers.emplace_back(h.substr(0, colon), value);
        }
        pos = next;
      }
      {
        // Recorded before the reply starts, so a test can see the request while its reply is still
        // stalled or paced.
        std::lock_guard lock(mutex_);
        requests_.push_back(req);
        changed_.notify_all();
      }
      c.ssl = ssl;
      clean_end = send_reply(c, reply_for(req));
    }
  }
  // TLS's closing message goes out only after a complete reply; after a drop or a stall the client
  // sees the connection end without it.
  if (clean_end) SSL_shutdown(ssl);
  SSL_free(ssl);
  // Closing the socket and setting done happen under one lock, so the destructor cannot shut down
  // a descriptor number that has since been given to something else.
  std::lock_guard lock(mutex_);
  net::shut_down(c.fd);
  net::close_socket(c.fd);
  c.done = true;
  --open_connections_;
  changed_.notify_all();
}

// Host "h:443" with target "/a" looks for "h/a" first and then for "/a" on any host. The reply is
// returned as a copy, so on() may replace the route while it is being sent.
Reply TlsServer::reply_for(const Request& request) {
  std::string host = request.header("Host");
  host = host.substr(0, host.find(':'));
  std::lock_guard lock(mutex_);
  auto it = routes_.find(host + request.target);
  if (it == routes_.end()) it = routes_.find(request.target);
  if (it == routes_.end()) return Reply::text("not scripted", 404);
  return it->second;
}

// True only when the full length has passed. Without a length it waits until the client acts or
// the server stops, and so returns false.
bool TlsServer::pause(Connection& c, std::optional<milliseconds> length) {
  auto deadline = std::chrono::steady_clock::now() + length.value_or(milliseconds(0));
  for (;;) {
    int wait = -1;
    if (length) {
      // Rounded up so that a rest of 0.4 ms waits 1 ms; rounding down would give zero and end the
      // pause early.
      auto left = std::chrono::ceil<milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return true;
      wait = static_cast<int>(left.count());
    }
    int ready = net::wait_readable(c.fd, stop_.read_end, wait);
    // A stopping server is not counted as a client's close.
    if (ready == 2) return false;
    if (ready == 1) {
      // The client sends nothing after its request: whatever comes now is its goodbye.
      count_client_close();
      return false;
    }
  }
}

bool TlsServer::send_reply(Connection& c, const Reply& reply) {
  SSL* ssl = static_cast<SSL*>(c.ssl);
  if (reply.stall_before_head) {
    pause(c, std::nullopt);
    return false;
  }
  if (reply.head_delay.count() > 0 && !pause(c, reply.head_delay)) return false;

  std::string head = fmt::format("HTTP/1.1 {} {}\r\n", reply.status, reason_of(reply.status));
  for (const auto& [k, v] : reply.headers) head += fmt::format("{}: {}\r\n", k, v);
  using F = Reply::Framing;
  if (reply.framing == F::length) {
    // A scripted content_length replaces the real size, so a reply can promise more or fewer bytes
    // than it sends.
    head += fmt::format("Content-Length: {}\r\n", reply.content_length.value_or(reply.body_size()));
  } else if (reply.framing == F::chunked) {
    head += "Transfer-Encoding: chunked\r\n";
  }
  head += "Connection: close\r\n\r\n";
  // A failed write counts as the client's close. Results of pause do not pass through here,
  // because pause has already counted its own.
  auto sent = [&](bool ok) {
    if (!ok) count_client_close();
    return ok;
  };
  if (!sent(write_all(ssl, head.data(), head.size()))) return false;

  for (const auto& part : reply.body) {
    if (part.delay.count() > 0 && !pause(c, part.delay)) return false;
    std::uint64_t size = part.generated ? part.generated : part.bytes.size();
    // An empty part must not become a chunk, since a chunk of size zero marks the end of the body.
    // Sizes are written in hexadecimal: 4096 as "1000".
    if (reply.framing == F::chunked && size > 0) {
      std::string line = fmt::format("{:x}\r\n", size);
      if (!sent(write_all(ssl, line.data(), line.size()))) return false;
    }
    if (part.generated) {
      static const std::string block = pattern_bytes(0, 251 * 1044);  // about 256 KiB
      for (std::uint64_t done = 0; done < size;) {
        // Each write picks up the pattern at the position reached within this part, so a body of
        // one generated part matches pattern_sha256_hex of its size.
        std::size_t start = done % 251;
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, block.size() - start));
        if (!sent(write_all(ssl, block.data() + start, n))) return false;
        done += n;
      }
    } else if (!sent(write_all(ssl, part.bytes.data(), part.bytes.size()))) {
      return false;
    }
    if (reply.framing == F::chunked && size > 0 && !sent(write_all(ssl, "\r\n", 2))) return false;
  }

  switch (reply.ending) {
    case Reply::Ending::complete:
      if (reply.framing == F::chunked) return sent(write_all(ssl, "0\r\n\r\n", 5));
      return true;
    case Reply::Ending::stall:
      // The connection stays open and silent until the client gives up or the server stops.
      pause(c, std::nullopt);
      return false;
    case Reply::Ending::drop:
      return false;
  }
  return false;
}

}  // namespace velmo::test
