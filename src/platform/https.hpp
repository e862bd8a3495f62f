// One HTTPS GET through the system's own client (libcurl on Linux, WinHTTP on Windows), with the
// certificate checks always on. A redirect is never followed here: its status and Location come
// back, and the caller decides on the next address. The body is pulled at the reader's pace, and
// a server that falls silent for a whole wait is given up.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo::platform {

// The outcome of an exchange's step: empty for success, otherwise the client's own words.
struct HttpsError {
  std::string message;
  explicit operator bool() const { return !message.empty(); }
};

// An address as the client itself reads it, so that what a caller checks is what it connects to.
struct HttpsUrl {
  std::string text;  // the client's own spelling of the whole address
  std::string scheme;
  std::string host;
  bool has_user = false;
  bool has_password = false;
  bool has_port = false;

  bool is_https() const { return scheme == "https"; }
};

// An absolute address; on failure `error` holds why.
std::optional<HttpsUrl> parse_https_url(std::string_view text, std::string& error);
// The address a redirect's Location names, a relative one read against `base`.
std::optional<HttpsUrl> resolve_https_url(const HttpsUrl& base, std::string_view location,
                                          std::string& error);

// What tests put between the client and the network: an authority to trust besides the system's
// (a PEM file) and connect-to mappings ("host:443:127.0.0.1:port"), so that the address, the name
// the server is asked for and checked against, and every rule above stay as in a normal run.
struct HttpsTestRoute {
  std::string extra_ca_file;
  std::vector<std::string> connect_to;
};

struct HttpsRequest {
  HttpsUrl url;
  std::string user_agent;
  std::vector<std::string> headers;  // "Name: value"
  std::chrono::milliseconds connect_timeout{15'000};
  // The longest wait on a silent server: for the head, and again for each read of the body.
  std::chrono::milliseconds wait_timeout{300'000};
  std::optional<HttpsTestRoute> test_route;
};

// Stops an exchange that another thread waits in, now or as soon as it starts waiting.
class HttpsCancel {
 public:
  void trigger() {
    set_.store(true);
    std::lock_guard lock(mutex_);
    if (wake_) wake_();
  }
  bool is_set() const { return set_.load(); }

  // For the exchange: how to wake its wait while it runs.
  void attach(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
  }
  void detach() { attach({}); }

 private:
  std::atomic<bool> set_{false};
  std::mutex mutex_;
  std::function<void()> wake_;
};

class HttpsExchange {
 public:
  virtual ~HttpsExchange() = default;
  // Sends the request and waits for the answer's head (past any interim 1xx answer).
  virtual HttpsError wait_for_head() = 0;
  virtual int status() const = 0;
  virtual const std::optional<std::string>& location() const = 0;
  virtual std::optional<std::uint64_t> content_length() const = 0;
  // Up to buffer.size() bytes of the body; 0 at its end. A body cut short is an error, not an end.
  virtual HttpsError read(std::span<std::byte> buffer, std::size_t& got) = 0;
};

// A GET of `request.url`, not yet sent; `cancel` (may be null) must outlive the exchange.
std::unique_ptr<HttpsExchange> start_https_get(const HttpsRequest& request, HttpsCancel* cancel,
                                               HttpsError& error);

// The words of the failures every client reports alike.
inline constexpr std::string_view kHttpsStopped = "the download was stopped";
inline constexpr std::string_view kHttpsCutShort =
    "the connection closed before the answer was complete";
inline constexpr std::string_view kHttpsNoAnswer =
    "the server closed the connection without an answer";
// "no data received for {} s" with the wait in its shortest decimal form.
std::string https_silence_text(std::chrono::milliseconds wait);

}  // namespace velmo::platform
