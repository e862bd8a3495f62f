// A loopback HTTPS server inside the test process, for every test that downloads.
//
// It listens on 127.0.0.1 on a port of its own, with a certificate for the host names it is
// given, signed by a certificate authority made when it starts. Clients reach it through curl's
// connect-to mapping (seam()), or WinHTTP through a tunnel to it, so the addresses, the SNI and
// the allow-lists stay exactly as in a normal run. Each test scripts the answers per path:
// status, headers, a body whole or in parts with pauses, and an ending (complete, stalled until
// the server stops, or dropped).
//
//   TlsServer server;
//   ScopedHttpSeam seam(server.seam());
//   server.on("/velmo-launcher/velmo/releases/latest", Reply::text("{}"));
//   server.on("objects.githubusercontent.com/a", Reply::generated(1 << 20));
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "main/http.hpp"
#include "support/loopback_socket.hpp"
#include "support/temp_dir.hpp"

namespace velmo::test {

using std::chrono::milliseconds;

struct BodyPart {
  std::string bytes;
  // Instead of `bytes`: this many bytes of pattern_bytes(), streamed without holding them.
  std::uint64_t generated = 0;
  milliseconds delay{0};  // pause before this part
};

struct Reply {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  milliseconds head_delay{0};      // pause before the status line
  bool stall_before_head = false;  // never answer

  enum class Framing { length, close, chunked };
  // length: Content-Length (content_length, else the body's size); close: no length, the end of
  // the connection ends the body; chunked: chunked transfer encoding, one chunk per part.
  Framing framing = Framing::length;
  std::optional<std::uint64_t> content_length;
  std::vector<BodyPart> body;

  enum class Ending { complete, stall, drop };
  // stall: after the body, send nothing more until the client goes or the server stops;
  // drop: close the connection abruptly, without the TLS close alert.
  Ending ending = Ending::complete;

  static Reply text(std::string body, int status = 200);
  static Reply status_only(int status);
  static Reply redirect(std::string location, int status = 302);
  static Reply generated(std::uint64_t size);
  // `count` parts of `part`, each after a pause of `gap`.
  static Reply paced(std::string part, int count, milliseconds gap);

  Reply& header(std::string name, std::string value);
  std::uint64_t body_size() const;
};

struct Request {
  std::string sni;
  std::string line;  // "GET /path HTTP/1.1"
  std::string target;
  std::vector<std::pair<std::string, std::string>> headers;

  // The value of a header (names compared ignoring case), empty when absent.
  std::string header(std::string_view name) const;
};

// The bytes of generated bodies: byte i is i mod 251.
std::string pattern_bytes(std::uint64_t offset, std::size_t count);
// The SHA-256 of a generated body of `size` bytes, in lower-case hexadecimal digits.
std::string pattern_sha256_hex(std::uint64_t size);

// A loopback port on which nothing listens.
std::uint16_t closed_loopback_port();

// The release hosts of the build: the code-hosting service's and the mirror's.
std::vector<std::string> release_host_names();

class TlsServer {
 public:
  explicit TlsServer(std::vector<std::string> hosts = release_host_names());
  ~TlsServer();
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  std::uint16_t port() const { return port_; }
  const std::filesystem::path& ca_file() const { return ca_file_; }
  // Every host on port 443 mapped to this server, and its authority trusted.
  HttpTestSeam seam() const;

  // `target` is a path with its query ("/a?b"), answered for any host, or a host and a path
  // ("github.com/a"), answered for that host only (which wins). Unscripted targets get 404.
  void on(std::string target, Reply reply);

  std::size_t request_count() const;
  std::vector<Request> requests() const;
  // Waits until the client has closed `count` connections while the server was still sending,
  // pausing or stalling.
  bool wait_for_client_closes(std::size_t count, milliseconds timeout) const;
  // Waits until no connection is open.
  bool wait_until_idle(milliseconds timeout) const;

 private:
  struct Connection;
  void accept_loop();
  bool accept_tunnel(Connection& c);
  void serve(Connection& c);
  Reply reply_for(const Request& request);
  bool send_reply(Connection& c, const Reply& reply);
  // Pauses; false when the server stops or the client goes meanwhile.
  bool pause(Connection& c, std::optional<milliseconds> length);
  void count_client_close();

  TempDir dir_;
  std::filesystem::path ca_file_;
  std::vector<std::string> hosts_;
  void* ssl_ctx_ = nullptr;
  net::Socket listen_fd_ = net::kNoSocket;
  net::Waker stop_;
  std::uint16_t port_ = 0;
  std::thread acceptor_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool stopping_ = false;
  std::list<Connection> connections_;
  std::size_t open_connections_ = 0;
  std::map<std::string, Reply> routes_;
  std::vector<Request> requests_;
  std::size_t client_closes_ = 0;
};

// Installs a seam for the clients made while it lives.
class ScopedHttpSeam {
 public:
  explicit ScopedHttpSeam(HttpTestSeam seam) { http_testing::set_seam(std::move(seam)); }
  ~ScopedHttpSeam() { http_testing::set_seam(std::nullopt); }
  ScopedHttpSeam(const ScopedHttpSeam&) = delete;
  ScopedHttpSeam& operator=(const ScopedHttpSeam&) = delete;
};

}  // namespace velmo::test
