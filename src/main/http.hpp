// HTTPS requests and downloads. Every request is HTTPS with the certificate checks on, for the
// first address and for every redirect. Release traffic (the launcher's own updates) is held to
// the allow-list of http_urls.hpp; content downloads (mods, runtimes, the benchmark tool) come
// from the fixed addresses of their callers and are capped in size.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "main/error.hpp"
#include "main/file_digest.hpp"
#include "main/http_urls.hpp"
#include "main/release_hosts.hpp"
#include "platform/file.hpp"

namespace velmo {

// A redirect policy: nothing to follow `next`, or the refusal's wording. `earlier` holds this
// request's addresses so far, the first one requested first.
using RedirectPolicy = std::function<std::optional<std::string>(
    std::string_view next, std::span<const std::string> earlier)>;

// The whole of one release request that is no archive download: its answer, every redirect.
inline constexpr std::chrono::milliseconds kReleaseRequestLimit{30'000};

struct HttpClientSettings {
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{15'000};
  // The longest the client waits on a silent server: for the answer's head and again for each
  // read of its body. Never a limit on the whole transfer, so a slow but steady download of any
  // length goes through.
  std::chrono::milliseconds wait_timeout{300'000};
  // The longest one request may take, from its start through every redirect to the end of its
  // body, however steadily a server trickles. None: no such limit (content downloads).
  std::optional<std::chrono::milliseconds> total_timeout;
  // Empty: HTTPS redirects are followed, at most 10 of them. http_get never uses it.
  RedirectPolicy redirects;
  // What http_get holds its addresses to, the first one and every redirect (check_redirect).
  ReleaseHosts release_hosts = kReleaseHosts;
};

// What the tests put between the client and the network: an extra certificate authority to
// trust and connect-to mappings ("host:443:127.0.0.1:port"; WinHTTP reaches the mapped address
// as a tunnel), so that addresses, SNI and the allow-list stay exactly as in a normal run. Only
// tests set it, through the function below.
struct HttpTestSeam {
  std::filesystem::path extra_ca_file;
  std::vector<std::string> connect_to;
};

namespace http_testing {
// Clients made after this call use the seam; nothing clears it.
void set_seam(std::optional<HttpTestSeam> seam);
}  // namespace http_testing

class HttpClient {
 public:
  struct State;
  explicit HttpClient(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  const std::shared_ptr<const State>& shared_state() const { return state_; }
  const HttpClientSettings& settings() const;

 private:
  std::shared_ptr<const State> state_;
};

Result<HttpClient> make_http_client(HttpClientSettings settings);
// The client of content downloads (mods, runtimes, the benchmark tool): user agent
// "TAVERIN Launcher/0.1", 15 s to connect, 900 s for each wait on the server, HTTPS only for the
// address and every redirect. Each operation makes its own.
Result<HttpClient> make_content_client();
// The client of release traffic: user agent "Velmo-Launcher/<version>", the redirect policy
// check_redirect, and the given time-outs (the second one as HttpClientSettings::wait_timeout
// says, the last one for each whole request).
Result<HttpClient> make_release_client(std::chrono::milliseconds connect_timeout,
                                       std::chrono::milliseconds request_timeout,
                                       const ReleaseHosts& hosts = kReleaseHosts,
                                       std::chrono::milliseconds total_timeout = kReleaseRequestLimit);

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  // Copies up to buffer.size() bytes; 0 at the end of the body.
  virtual Result<std::size_t> read(std::span<std::byte> buffer) = 0;
};

// The body of an answer as it arrives, with its announced length.
struct HttpBody {
  std::unique_ptr<ByteReader> reader;
  std::optional<std::uint64_t> content_length;

  Result<std::size_t> read(std::span<std::byte> buffer) { return reader->read(buffer); }
};

// An allow-listed GET of release traffic: the address and every redirect pass the allow-list of
// the client's release hosts, whichever client it is. A time-out given here takes the place of
// the client's wait time-out for this request.
Result<HttpBody> http_get(const HttpClient& client, std::string_view url,
                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// An allow-listed GET streamed on a thread of its own; a read that receives nothing for `stall`
// fails. Dropping the body stops the transfer and ends the thread before it returns.
Result<HttpBody> release_download(std::string_view url, std::chrono::nanoseconds stall,
                                  const ReleaseHosts& hosts = kReleaseHosts);

using DownloadProgress =
    std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)>;
using SteadyNow = std::function<std::chrono::steady_clock::time_point()>;

// GETs `url` into `file`, never writing more than `cap` bytes to it, and hands the file back
// rewound to its start; on an error the file is closed. No allow-list: the caller's address is
// one of its own built-in ones. `now` paces the progress reports (empty: the steady clock).
Result<platform::File> download_to_file(const HttpClient& client, std::string_view url,
                                        std::string_view label, platform::File file,
                                        std::uint64_t cap, const DownloadProgress& progress,
                                        const SteadyNow& now = {});
// The same, with the digest of the bytes taken as they were written.
Result<HashedFile> download_to_hashed_file(const HttpClient& client, std::string_view url,
                                           std::string_view label, platform::File file,
                                           std::uint64_t cap, const DownloadProgress& progress,
                                           const SteadyNow& now = {});

// "20" for 20 s, "2.5" for 2.5 s: seconds in their shortest decimal form.
std::string seconds_text(std::chrono::nanoseconds d);

}  // namespace velmo
