/*
 * Sends HTTPS GETs and hands back their bodies, either as a stream (http_get) or written into a
 * file (download_to_file, download_to_hashed_file). Both ways parse the address, fix the deadline
 * once and call send_get, which makes a new Transfer for each hop until an answer is no redirect
 * to follow. That last Transfer is then the body's reader. Release requests check every address
 * against the client's release hosts, while downloads rely on the client's redirect policy and a
 * size cap. A client is an immutable shared State; the test seam is the one mutable global,
 * guarded by a mutex.
 */
#include "main/http.hpp"

#include <mutex>

#include "main/http_transfer.hpp"
#include "main/text.hpp"
#include "platform/https.hpp"

namespace velmo {

// Filled in by make_http_client and from then on held as const, so copies of a client share it
// without a lock.
struct HttpClient::State {
  HttpClientSettings settings;
  std::optional<HttpTestSeam> seam;
};

const HttpClientSettings& HttpClient::settings() const { return state_->settings; }

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::size_t kMaxContentRedirects = 10;
constexpr std::string_view kReleaseAccept = "Accept: application/json, application/octet-stream, */*";
constexpr std::string_view kContentAccept = "Accept: */*";
constexpr std::size_t kFileChunk = 128 * 1024;
constexpr auto kProgressEvery = milliseconds(100);

std::mutex seam_mutex;
std::optional<HttpTestSeam> seam_value;

// Returns a copy, so the lock is not held while a client is being made or used.
std::optional<HttpTestSeam> current_seam() {
  std::lock_guard lock(seam_mutex);
  return seam_value;
}

std::string status_text(long code) {
  static constexpr std::pair<long, std::string_view> reasons[] = {
      {100, "Continue"}, {101, "Switching Protocols"}, {200, "OK"}, {201, "Created"},
      {202, "Accepted"}, {203, "Non-Authoritative Information"}, {204, "No Content"},
      {205, "Reset Content"}, {206, "Partial Content"}, {300, "Multiple Choices"},
      {301, "Moved Permanently"}, {302, "Found"}, {303, "See Other"}, {304, "Not Modified"},
      {307, "Temporary Redirect"}, {308, "Permanent Redirect"}, {400, "Bad Request"},
      {401, "Unauthorized"}, {402, "Payment Required"}, {403, "Forbidden"}, {404, "Not Found"},
      {405, "Method Not Allowed"}, {406, "Not Acceptable"}, {407, "Proxy Authentication Required"},
      {408, "Request Timeout"}, {409, "Conflict"}, {410, "Gone"}, {411, "Length Required"},
      {412, "Precondition Failed"}, {413, "Payload Too Large"}, {414, "URI Too Long"},
      {415, "Unsupported Media Type"}, {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"}, {418, "I'm a teapot"}, {421, "Misdirected Request"},
      {422, "Unprocessable Entity"}, {425, "Too Early"}, {426, "Upgrade Required"},
      {428, "Precondition Required"}, {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"}, {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"}, {501, "Not Implemented"}, {502, "Bad Gateway"},
      {503, "Service Unavailable"}, {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"}, {511, "Network Authentication Required"},
  };
  // A code outside the table is given as its bare number: 404 reads "404 Not Found", 599 reads
  // "599".
  for (const auto& [c, reason] : reasons) {
    if (c == code) return fmt::format("{} {}", code, reason);
  }
  return fmt::format("{}", code);
}

// An answer that is not what was asked for, as the player reads it.
Error answer_error(std::string_view url, long status) {
  return Error(fmt::format("{} returned HTTP {}", url, status_text(status)));
}

// The codes whose Location is followed. 300 and 304 are left out, so they end the loop in send_get
// as final answers and fail there as not being 2xx.
bool is_redirect_status(long code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// ---- Addresses, parsed once by the system's client and handed to the transfer as they were
// checked.

class ParsedUrl {
 public:
  static Result<ParsedUrl> parse(std::string_view text) {
    std::string why;
    auto url = platform::parse_https_url(text, why);
    if (!url) return fail(fmt::format("{} is no valid address: {}", text, why));
    return ParsedUrl(std::move(*url));
  }

  // The address a redirect's Location names, relative ones read against this one.
  Result<ParsedUrl> resolve(std::string_view location) const {
    std::string why;
    auto url = platform::resolve_https_url(url_, location, why);
    if (!url) {
      return fail(fmt::format("{} redirected to no valid address ({}): {}", url_.text, location, why));
    }
    return ParsedUrl(std::move(*url));
  }

  const platform::HttpsUrl& url() const { return url_; }
  const std::string& text() const { return url_.text; }
  bool is_https() const { return url_.is_https(); }

  // True when the host the client will connect to is the host that the text rules saw in
  // `text`: HTTPS, no user name or password, no port.
  bool names_host_of(std::string_view text) const {
    constexpr std::string_view https = "https://";
    if (!text.starts_with(https) || !is_https()) return false;
    std::string_view rest = text.substr(https.size());
    std::string_view text_host = rest.substr(0, rest.find_first_of("/?#"));
    return url_.host == text_host && !url_.has_user && !url_.has_password && !url_.has_port;
  }

 private:
  // Private, so that a ParsedUrl comes from parse or resolve and holds an address the system's
  // parser has accepted.
  explicit ParsedUrl(platform::HttpsUrl url) : url_(std::move(url)) {}
  platform::HttpsUrl url_;
};

// ---- One request through the platform's client.

struct RequestOptions {
  // Release traffic: the release Accept header, and every hop held to the allow-list of the
  // client's release hosts, whatever redirect policy the client was made with.
  bool release = false;
  milliseconds wait{300'000};
  http_detail::Interrupt* interrupt = nullptr;
  // The end of the whole request, redirects included: from HttpClientSettings::total_timeout.
  std::optional<steady_clock::time_point> deadline;
  milliseconds total{0};
};

// Called once before send_get. The deadline is a point in time and not a duration, so all
// redirects draw on the same budget instead of each starting a new one.
RequestOptions with_deadline(RequestOptions options, const HttpClientSettings& settings) {
  if (settings.total_timeout) {
    options.total = *settings.total_timeout;
    options.deadline = steady_clock::now() + *settings.total_timeout;
  }
  return options;
}

// One hop: a single GET without redirects followed. Call start, then wait_for_head, and go on to
// the status, the headers and read after both succeeded; exchange_ is null until start has run.
class Transfer final : public ByteReader {
 public:
  Transfer(const HttpClient::State& client, ParsedUrl url, const RequestOptions& options)
      : url_(std::move(url)) {
    request_.url = url_.url();
    request_.user_agent = client.settings.user_agent;
    // Named on both systems alike: WinHTTP sends none of its own.
    request_.headers.emplace_back(options.release ? kReleaseAccept : kContentAccept);
    request_.connect_timeout = client.settings.connect_timeout;
    request_.wait_timeout = options.wait;
    // No single wait outlasts what is left of the whole request.
    if (options.deadline) {
      // With a wait of 300 s and 12.4 s left, the wait becomes 12.4 s. Rounding up and the floor
      // of 1 ms keep it positive when less than a millisecond is left or the deadline has already
      // passed, where the difference would be zero or negative.
      request_.wait_timeout = std::min(options.wait, std::max(milliseconds(1),
          std::chrono::ceil<milliseconds>(*options.deadline - steady_clock::now())));
    }
    deadline_ = options.deadline;
    total_ = options.total;
    if (client.seam) {
      request_.test_route = platform::HttpsTestRoute{client.seam->extra_ca_file.string(),
                                                     client.seam->connect_to};
    }
    interrupt_ = options.interrupt;
  }

  Status start() {
    platform::HttpsError e;
    exchange_ = platform::start_https_get(request_, interrupt_, e);
    if (e) return fail(std::move(e.message));
    return {};
  }
  Status wait_for_head() {
    // The waits are cut to the deadline, so running out of time can surface as the client's own
    // time-out error. Past the deadline the message about the whole request replaces it.
    if (auto e = exchange_->wait_for_head()) return fail(past_deadline() ? late() : std::move(e.message));
    if (past_deadline()) return fail(late());
    return {};
  }
  // A server that trickles keeps every single wait short; the whole request still ends at its
  // deadline, checked between reads above the platform's client, the same on every system.
  Result<std::size_t> read(std::span<std::byte> out) override {
    std::size_t got = 0;
    if (auto e = exchange_->read(out, got)) return fail(past_deadline() ? late() : std::move(e.message));
    // A count of 0 passes even after the deadline: the body has ended, so nothing is still
    // outstanding.
    if (got > 0 && past_deadline()) return fail(late());
    return got;
  }

  const ParsedUrl& url() const { return url_; }
  long status() const { return exchange_->status(); }
  const std::optional<std::string>& location() const { return exchange_->location(); }
  std::optional<std::uint64_t> content_length() const { return exchange_->content_length(); }

 private:
  bool past_deadline() const { return deadline_ && steady_clock::now() >= *deadline_; }
  std::string late() const {
    return fmt::format("the answer did not arrive in full within {} s", seconds_text(total_));
  }

  ParsedUrl url_;
  platform::HttpsRequest request_;
  std::optional<steady_clock::time_point> deadline_;
  milliseconds total_{0};
  http_detail::Interrupt* interrupt_ = nullptr;
  std::unique_ptr<platform::HttpsExchange> exchange_;
};

// ---- The redirect loop: every hop is checked by the client's policy before it is followed.

struct SendError {
  // Tells a redirect that was refused or unreadable from a failed connection. http_get marks the
  // latter as Unreachable and leaves a refusal unmarked.
  Error error;
  bool redirect_refused = false;
};

// The policy of a client made without one; HTTPS alone is checked for every policy below.
std::optional<std::string> follow_redirects(std::span<const std::string> earlier) {
  // The list includes the address first requested, so it holds 10 entries at the tenth redirect,
  // which passes, and 11 at the eleventh, which is refused.
  if (earlier.size() > kMaxContentRedirects) {
    return fmt::format("too many redirects (more than {})", kMaxContentRedirects);
  }
  return std::nullopt;
}

std::expected<std::unique_ptr<Transfer>, SendError> send_get(const HttpClient& client,
                                                             std::string first, ParsedUrl url,
                                                             const RequestOptions& options) {
  // The loop below checks the targets of redirects, so the first address needs its own check.
  if (!url.is_https()) {
    return std::unexpected(
        SendError{Error(fmt::format("Refusing {}: only HTTPS addresses are allowed", first))});
  }
  std::vector<std::string> earlier;
  std::string current = std::move(first);
  for (;;) {
    // The address is moved into the Transfer; the end of the loop assigns url anew before the next
    // round uses it.
    auto t = std::make_unique<Transfer>(*client.shared_state(), std::move(url), options);
    if (auto s = t->start(); !s) return std::unexpected(SendError{std::move(s.error())});
    if (auto s = t->wait_for_head(); !s) return std::unexpected(SendError{std::move(s.error())});
    // A redirect status without a Location cannot be followed and is returned as the answer. The
    // callers accept 200 to 299, so it ends as an error there.
    if (!is_redirect_status(t->status()) || !t->location()) return t;

    auto next = t->url().resolve(*t->location());
    if (!next) return std::unexpected(SendError{std::move(next.error()), true});
    // Goes in before the policy is asked: the list the policy sees must contain the address that
    // has just redirected, or the count of redirects would be one short.
    earlier.push_back(std::move(current));
    current = next->text();
    const HttpClientSettings& settings = client.settings();
    // The release flag outranks the client's own policy, so a release request stays on the
    // allow-list even with a client made for content. A client without a policy gets the plain
    // limit on redirects.
    std::optional<std::string> refusal =
        options.release     ? check_redirect(current, earlier, settings.release_hosts)
        : settings.redirects ? settings.redirects(current, earlier)
                             : follow_redirects(earlier);
    // Applies after whichever policy was chosen, so a policy that permits a plain HTTP address
    // still cannot have it followed. A refusal from the policy keeps its own wording.
    if (!refusal && !next->is_https()) {
      refusal = fmt::format("Refusing a redirect to an address that is not HTTPS: {}", current);
    }
    if (refusal) return std::unexpected(SendError{Error(std::move(*refusal)), true});
    // The next round opens a new Transfer; the one that redirected is dropped here with its body
    // unread.
    url = std::move(*next);
  }
}

}  // namespace

// ---- Public operations.

namespace http_testing {
void set_seam(std::optional<HttpTestSeam> seam) {
  std::lock_guard lock(seam_mutex);
  seam_value = std::move(seam);
}
}  // namespace http_testing

namespace http_detail {

Error unknown_host(std::string_view url) {
  return Error(fmt::format("Refusing to connect to an unknown host: {}", url));
}

Result<HttpBody> http_get(const HttpClient& client, std::string_view url,
                          std::optional<milliseconds> timeout, Interrupt* interrupt) {
  // Checked ahead of the address, so a build with no repository set reports that instead of an
  // unknown host.
  if (!is_set(client.settings().release_hosts.repository)) return fail(std::string(kNoReleaseSource));
  if (!is_release_url(url, client.settings().release_hosts)) return fail(unknown_host(url));
  auto parsed = ParsedUrl::parse(url);
  // The allow-list judged the text, but the connection uses the parser's result. Both must name
  // the same host, or the approval would apply to another host than the one contacted.
  if (!parsed || !parsed->names_host_of(url)) return fail(unknown_host(url));

  // A time-out from the caller replaces the wait for each silence; the client's total_timeout
  // still bounds the request as a whole.
  RequestOptions options = with_deadline({.release = true,
                                          .wait = timeout.value_or(client.settings().wait_timeout),
                                          .interrupt = interrupt},
                                         client.settings());
  auto sent = send_get(client, std::string(url), std::move(*parsed), options);
  std::string host = url_host(url);
  if (!sent) {
    Error e = std::move(sent.error().error);
    // The marks let callers tell kinds of failure apart without reading the message. The context
    // with the address is added to both kinds.
    if (!sent.error().redirect_refused) e = Error::marked(Unreachable{host}, std::move(e));
    return fail(std::move(e).context(fmt::format(fmt::runtime(texts::connecting_to), url)));
  }

  long status = (*sent)->status();
  if (status >= 200 && status <= 299) {
    // Read before the Transfer moves into the body, since sent holds a null pointer afterwards.
    // The body then owns the exchange and keeps it open until it is dropped.
    auto length = (*sent)->content_length();
    return HttpBody{std::move(*sent), length};
  }
  Error answer = answer_error(url, status);
  // 403 counts as a rate limit just as 429 does. Codes without a branch of their own, such as 401
  // or an unfollowed 304, return the plain answer without a mark.
  if (status == 403 || status == 429) return fail(Error::marked(RateLimited{host}, std::move(answer)));
  if (status == 404) return fail(Error::marked(NotFound{std::string(url)}));
  if (status >= 500 && status <= 599) return fail(Error::marked(Unreachable{host}, std::move(answer)));
  return fail(std::move(answer));
}

}  // namespace http_detail

Result<HttpClient> make_http_client(HttpClientSettings settings) {
  auto state = std::make_shared<HttpClient::State>();
  state->settings = std::move(settings);
  // The seam is copied once per client, so a later set_seam leaves existing clients as they are.
  state->seam = current_seam();
  return HttpClient(std::move(state));
}

Result<HttpClient> make_content_client() {
  return make_http_client({.user_agent = "TAVERIN Launcher/0.1",
                           .connect_timeout = std::chrono::seconds(15),
                           .wait_timeout = std::chrono::seconds(900)});
}

Result<HttpClient> make_release_client(milliseconds connect_timeout, milliseconds request_timeout,
                                       const ReleaseHosts& hosts, milliseconds total_timeout) {
  if (!is_set(hosts.repository)) return fail(std::string(kNoReleaseSource));
  HttpClientSettings settings{
      .user_agent = fmt::format(fmt::runtime(kReleaseUserAgent), VELMO_VERSION),
      .connect_timeout = connect_timeout,
      .wait_timeout = request_timeout,
      .total_timeout = total_timeout,
      .redirects = [hosts](std::string_view next, std::span<const std::string> earlier) {
        return check_redirect(next, earlier, hosts);
      },
      .release_hosts = hosts,
  };
  return with_context(make_http_client(std::move(settings)), "Creating HTTP client for updater");
}

Result<HttpBody> http_get(const HttpClient& client, std::string_view url,
                          std::optional<milliseconds> timeout) {
  // Passes no interrupt, so the request ends by its answer, an error or a time-out.
  return http_detail::http_get(client, url, timeout, nullptr);
}

namespace {

using ChunkSink = std::function<Status(std::span<const std::byte>)>;

// The body into `file` through `write`; the file is rewound once the body has ended.
Status download_body(const HttpClient& client, std::string_view url, std::string_view label,
                     platform::File& file, std::uint64_t cap, const DownloadProgress& progress,
                     const SteadyNow& now, const ChunkSink& write) {
  // Names the download in errors that occur before the body starts. Errors from reading or writing
  // the body are passed on as they are.
  auto downloading = [&](Error e) {
    return fail(std::move(e).context(fmt::format(fmt::runtime(texts::downloading), label)));
  };
  auto too_large = [&] { return fail(fmt::format("{} exceeds the download size limit", label)); };
  auto clock = [&] { return now ? now() : steady_clock::now(); };

  auto parsed = ParsedUrl::parse(url);
  if (!parsed) return downloading(std::move(parsed.error()));
  RequestOptions options = with_deadline({.wait = client.settings().wait_timeout}, client.settings());
  auto sent = send_get(client, std::string(url), std::move(*parsed), options);
  if (!sent) return downloading(std::move(sent.error().error));
  Transfer& body = **sent;
  if (body.status() < 200 || body.status() > 299) {
    return downloading(answer_error(url, body.status()));
  }
  std::optional<std::uint64_t> total = body.content_length();
  // An announced length over the cap fails before any byte is read. The length may be absent or
  // wrong, so the loop counts the received bytes as well.
  if (total && *total > cap) return too_large();

  // This report and the one after the loop skip the pacing, so even a download shorter than 100 ms
  // shows its start and its final count.
  if (progress) progress(0, total);
  auto last_report = clock();
  std::vector<std::byte> chunk(kFileChunk);
  std::uint64_t received = 0;
  for (;;) {
    auto n = body.read(chunk);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0) break;
    // Counted before the write, so the file stays within the cap: with a cap of 100 and 90 bytes
    // written, a further 20 make 110 and fail while the file still holds 90. Exactly 100 passes.
    received += *n;
    if (received > cap) return too_large();
    if (auto s = write(std::span(chunk).first(*n)); !s) return fail(std::move(s.error()));
    if (progress && clock() - last_report >= kProgressEvery) {
      progress(received, total);
      // Taken after the callback returns, so the time a slow callback needs does not count towards
      // the next interval.
      last_report = clock();
    }
  }
  if (progress) progress(received, total);
  // Writing left the position at the end; without this the caller's first read would find nothing.
  if (auto e = file.seek_start()) return fail(Error::os(e.code, e.message));
  return {};
}

}  // namespace

Result<platform::File> download_to_file(const HttpClient& client, std::string_view url,
                                        std::string_view label, platform::File file,
                                        std::uint64_t cap, const DownloadProgress& progress,
                                        const SteadyNow& now) {
  // Refers to the same file that download_body rewinds, so the file must not move out until that
  // call has returned.
  auto write = [&file](std::span<const std::byte> bytes) -> Status {
    if (auto e = file.write_all(bytes)) return fail(Error::os(e.code, e.message));
    return {};
  };
  if (auto s = download_body(client, url, label, file, cap, progress, now, write); !s) {
    return std::unexpected(std::move(s.error()));
  }
  return file;
}

Result<HashedFile> download_to_hashed_file(const HttpClient& client, std::string_view url,
                                           std::string_view label, platform::File file,
                                           std::uint64_t cap, const DownloadProgress& progress,
                                           const SteadyNow& now) {
  HashingWriter writer(file);
  auto write = [&writer](std::span<const std::byte> bytes) { return writer.write(bytes); };
  if (auto s = download_body(client, url, label, file, cap, progress, now, write); !s) {
    return std::unexpected(std::move(s.error()));
  }
  // The digest is completed before the file moves into the result. If that fails the whole
  // download fails, so a HashedFile is not returned without its digest.
  auto digest = writer.finish();
  if (!digest) return fail(std::move(digest.error()));
  return HashedFile(std::move(file), std::move(*digest));
}

std::string seconds_text(std::chrono::nanoseconds d) {
  // Goes through a double, which fmt prints with the fewest digits that read back the same: 30'000
  // ms becomes "30", 1'250 ms becomes "1.25".
  return fmt::format("{}", std::chrono::duration<double>(d).count());
}

}  // namespace velmo
