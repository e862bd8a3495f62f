#include "main/http.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include "main/http_transfer.hpp"
#include "main/text.hpp"

namespace velmo {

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
// curl hands the body over in pieces of this size.
constexpr long kReceiveBuffer = 128 * 1024;
// Past this much unread body, the transfer pauses until the reader catches up.
constexpr std::size_t kMaxBuffered = 1024 * 1024;
constexpr std::size_t kFileChunk = 128 * 1024;
constexpr auto kProgressEvery = milliseconds(100);

std::mutex seam_mutex;
std::optional<HttpTestSeam> seam_value;

std::optional<HttpTestSeam> current_seam() {
  std::lock_guard lock(seam_mutex);
  return seam_value;
}

Status init_curl() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) return fail(curl_easy_strerror(code));
  return {};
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
  for (const auto& [c, reason] : reasons) {
    if (c == code) return fmt::format("{} {}", code, reason);
  }
  return fmt::format("{}", code);
}

// An answer that is not what was asked for, as the player reads it.
Error answer_error(std::string_view url, long status) {
  return Error(fmt::format("{} returned HTTP {}", url, status_text(status)));
}

bool is_redirect_status(long code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// ---- Addresses, parsed once by curl and handed to the transfer as they were checked.

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

class ParsedUrl {
 public:
  static Result<ParsedUrl> parse(std::string_view text) {
    ParsedUrl p(curl_url());
    if (!p.handle_) return fail("Out of memory while reading an address");
    CURLUcode rc = curl_url_set(p.handle(), CURLUPART_URL, std::string(text).c_str(), 0);
    if (rc != CURLUE_OK) return fail(fmt::format("{} is no valid address: {}", text, curl_url_strerror(rc)));
    p.text_ = p.part(CURLUPART_URL).value_or(std::string(text));
    return p;
  }

  // The address a redirect's Location names, relative ones read against this one.
  Result<ParsedUrl> resolve(std::string_view location) const {
    ParsedUrl p(curl_url_dup(handle()));
    if (!p.handle_) return fail("Out of memory while reading an address");
    CURLUcode rc = curl_url_set(p.handle(), CURLUPART_URL, std::string(location).c_str(), 0);
    if (rc != CURLUE_OK) {
      return fail(fmt::format("{} redirected to no valid address ({}): {}", text_, location,
                              curl_url_strerror(rc)));
    }
    p.text_ = p.part(CURLUPART_URL).value_or(std::string(location));
    return p;
  }

  CURLU* handle() const { return handle_.get(); }
  const std::string& text() const { return text_; }
  bool is_https() const { return part(CURLUPART_SCHEME) == "https"; }

  // True when the host curl will connect to is the host that the text rules saw in `text`:
  // HTTPS, no user name or password, no port.
  bool names_host_of(std::string_view text) const {
    constexpr std::string_view https = "https://";
    if (!text.starts_with(https) || !is_https()) return false;
    std::string_view rest = text.substr(https.size());
    std::string_view text_host = rest.substr(0, rest.find_first_of("/?#"));
    return part(CURLUPART_HOST) == text_host && !part(CURLUPART_USER) &&
           !part(CURLUPART_PASSWORD) && !part(CURLUPART_PORT);
  }

 private:
  explicit ParsedUrl(CURLU* h) : handle_(h) {}

  std::optional<std::string> part(CURLUPart which) const {
    char* out = nullptr;
    if (curl_url_get(handle(), which, &out, 0) != CURLUE_OK || out == nullptr) return std::nullopt;
    std::string s(out);
    curl_free(out);
    return s;
  }

  std::unique_ptr<CURLU, UrlDeleter> handle_;
  std::string text_;
};

// ---- One request: a curl transfer driven from the reading thread, so that the body is pulled
// at the reader's pace and a silent server is noticed by the wait time-out.

struct RequestOptions {
  // Release traffic: the release Accept header, and every hop held to the allow-list of the
  // client's release hosts, whatever redirect policy the client was made with.
  bool release = false;
  milliseconds wait{300'000};
  http_detail::Interrupt* interrupt = nullptr;
};

class Transfer final : public ByteReader {
 public:
  Transfer(std::shared_ptr<const HttpClient::State> client, ParsedUrl url,
           const RequestOptions& options)
      : client_(std::move(client)), url_(std::move(url)), options_(options) {}

  ~Transfer() override {
    if (options_.interrupt) options_.interrupt->detach();
    if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    curl_slist_free_all(headers_);
    curl_slist_free_all(connect_to_);
  }

  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  Status start();
  Status wait_for_head() {
    if (auto s = drive([this] { return head_done_; }); !s) return s;
    if (!head_done_) return fail("the server closed the connection without an answer");
    return {};
  }
  Result<std::size_t> read(std::span<std::byte> out) override;

  const ParsedUrl& url() const { return url_; }
  long status() const { return status_; }
  const std::optional<std::string>& location() const { return location_; }
  std::optional<std::uint64_t> content_length() const { return content_length_; }

 private:
  template <class Ready>
  Status drive(Ready ready);
  Error failure() const;
  // A body framed by nothing but the end of the connection is whole only when the server closed
  // the TLS session properly; anything else may be a cut.
  bool cut_short() const {
    bool unframed = head_done_ && !content_length_ && !chunked_ && status_ != 204 && status_ != 304;
    return unframed && !close_notify_;
  }
  std::size_t take(std::span<std::byte> out);

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static CURLcode on_ssl_context(CURL* easy, void* ssl_ctx, void* self);
  static void on_tls_event(const SSL* ssl, int where, int value);

  std::shared_ptr<const HttpClient::State> client_;
  ParsedUrl url_;
  RequestOptions options_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  curl_slist* connect_to_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  std::vector<std::byte> buffer_;
  std::size_t position_ = 0;
  bool head_done_ = false;
  bool paused_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  bool chunked_ = false;
  bool close_notify_ = false;
  steady_clock::time_point last_activity_;

  long status_ = 0;
  std::optional<std::string> location_;
  std::optional<std::uint64_t> content_length_;
};

Status Transfer::start() {
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!easy_ || !multi_) return fail("The HTTP client could not start a request");

  CURLcode rc = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(easy_, option, value);
  };
  const HttpClientSettings& s = client_->settings;
  set(CURLOPT_CURLU, url_.handle());
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 0L);  // every hop is checked below before it is followed
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_USERAGENT, s.user_agent.c_str());
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_timeout.count()));
  set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
  set(CURLOPT_ERRORBUFFER, error_buffer_);
  set(CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  set(CURLOPT_WRITEDATA, this);
  if (options_.release) {
    headers_ = curl_slist_append(headers_, kReleaseAccept.data());
    set(CURLOPT_HTTPHEADER, headers_);
  }
  if (client_->seam) {
    for (const auto& mapping : client_->seam->connect_to) {
      connect_to_ = curl_slist_append(connect_to_, mapping.c_str());
    }
    set(CURLOPT_CONNECT_TO, connect_to_);
    set(CURLOPT_NOPROXY, "*");
  }
  set(CURLOPT_SSL_CTX_FUNCTION, &Transfer::on_ssl_context);
  set(CURLOPT_SSL_CTX_DATA, this);
  if (rc != CURLE_OK) return fail(curl_easy_strerror(rc));
  if (CURLMcode mc = curl_multi_add_handle(multi_, easy_); mc != CURLM_OK) {
    return fail(curl_multi_strerror(mc));
  }
  if (options_.interrupt) options_.interrupt->attach(multi_);
  last_activity_ = steady_clock::now();
  return {};
}

template <class Ready>
Status Transfer::drive(Ready ready) {
  for (;;) {
    if (ready()) return {};
    if (finished_) {
      if (result_ != CURLE_OK) return fail(failure());
      if (cut_short()) return fail("the connection closed before the answer was complete");
      return {};
    }
    if (options_.interrupt && options_.interrupt->is_set()) return fail("the download was stopped");

    int running = 0;
    if (CURLMcode mc = curl_multi_perform(multi_, &running); mc != CURLM_OK) {
      return fail(curl_multi_strerror(mc));
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        finished_ = true;
        result_ = msg->data.result;
      }
    }
    if (ready() || finished_) continue;

    auto idle = steady_clock::now() - last_activity_;
    if (idle >= options_.wait) {
      return fail(fmt::format("no data received for {} s", seconds_text(options_.wait)));
    }
    auto left = std::chrono::ceil<milliseconds>(options_.wait - idle);
    int timeout_ms = static_cast<int>(std::min<milliseconds::rep>(left.count(), 1000));
    if (CURLMcode mc = curl_multi_poll(multi_, nullptr, 0, timeout_ms, nullptr); mc != CURLM_OK) {
      return fail(curl_multi_strerror(mc));
    }
  }
}

Error Transfer::failure() const {
  if (error_buffer_[0] != '\0') return Error(error_buffer_);
  return Error(curl_easy_strerror(result_));
}

std::size_t Transfer::take(std::span<std::byte> out) {
  std::size_t n = std::min(out.size(), buffer_.size() - position_);
  std::memcpy(out.data(), buffer_.data() + position_, n);
  position_ += n;
  if (position_ == buffer_.size()) {
    buffer_.clear();
    position_ = 0;
  }
  return n;
}

Result<std::size_t> Transfer::read(std::span<std::byte> out) {
  if (out.empty()) return 0;
  if (position_ < buffer_.size()) return take(out);
  if (paused_) {
    paused_ = false;
    // The held-back piece may arrive inside this call.
    curl_easy_pause(easy_, CURLPAUSE_CONT);
  }
  // The wait time-out counts from here: a reader that was busy elsewhere is no silent server.
  last_activity_ = steady_clock::now();
  if (auto s = drive([this] { return position_ < buffer_.size(); }); !s) {
    return std::unexpected(std::move(s.error()));
  }
  return take(out);
}

// The value of a header line "Name: value" when its name is `name` (lower case), else nothing.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  auto colon = line.find(':');
  if (colon == std::string_view::npos ||
      !equals_ignore_ascii_case(line.substr(0, colon), name)) {
    return std::nullopt;
  }
  std::string_view value = line.substr(colon + 1);
  auto first = value.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::string_view();
  auto last = value.find_last_not_of(" \t\r\n");
  return value.substr(first, last - first + 1);
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  std::size_t n = size * count;
  std::string_view line(data, n);
  t->last_activity_ = steady_clock::now();
  if (line.starts_with("HTTP/")) {
    // A new answer (after an interim 1xx one) starts afresh.
    t->location_.reset();
    t->chunked_ = false;
    return n;
  }
  if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(t->easy_, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 200) {
      t->status_ = code;
      curl_off_t length = -1;
      curl_easy_getinfo(t->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      if (length >= 0) t->content_length_ = static_cast<std::uint64_t>(length);
      t->head_done_ = true;
    }
    return n;
  }
  if (auto v = header_value(line, "location")) t->location_ = std::string(*v);
  if (auto v = header_value(line, "transfer-encoding")) {
    t->chunked_ = v->find("chunked") != std::string_view::npos;
  }
  return n;
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<Transfer*>(self);
  if (t->buffer_.size() - t->position_ >= kMaxBuffered) {
    t->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  std::size_t n = size * count;
  const auto* bytes = reinterpret_cast<const std::byte*>(data);
  t->buffer_.insert(t->buffer_.end(), bytes, bytes + n);
  t->last_activity_ = steady_clock::now();
  return n;
}

int transfer_slot() {
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

void Transfer::on_tls_event(const SSL* ssl, int where, int value) {
  if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (value & 0xff) != SSL_AD_CLOSE_NOTIFY) return;
  auto* t = static_cast<Transfer*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), transfer_slot()));
  if (t) t->close_notify_ = true;
}

CURLcode Transfer::on_ssl_context(CURL*, void* ssl_ctx, void* self) {
  auto* t = static_cast<Transfer*>(self);
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  // Tells a body that ends with the connection from one cut short.
  SSL_CTX_set_ex_data(ctx, transfer_slot(), t);
  SSL_CTX_set_info_callback(ctx, &Transfer::on_tls_event);
  if (t->client_->seam && !t->client_->seam->extra_ca_file.empty()) {
    const std::string ca = t->client_->seam->extra_ca_file.string();
    if (X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), ca.c_str()) != 1) {
      return CURLE_SSL_CACERT_BADFILE;
    }
  }
  return CURLE_OK;
}

// ---- The redirect loop: every hop is checked by the client's policy before it is followed.

struct SendError {
  Error error;
  bool redirect_refused = false;
};

// The policy of a client made without one; HTTPS alone is checked for every policy below.
std::optional<std::string> follow_redirects(std::span<const std::string> earlier) {
  if (earlier.size() > kMaxContentRedirects) {
    return fmt::format("too many redirects (more than {})", kMaxContentRedirects);
  }
  return std::nullopt;
}

std::expected<std::unique_ptr<Transfer>, SendError> send_get(const HttpClient& client,
                                                             std::string first, ParsedUrl url,
                                                             const RequestOptions& options) {
  if (!url.is_https()) {
    return std::unexpected(
        SendError{Error(fmt::format("Refusing {}: only HTTPS addresses are allowed", first))});
  }
  std::vector<std::string> earlier;
  std::string current = std::move(first);
  for (;;) {
    auto t = std::make_unique<Transfer>(client.shared_state(), std::move(url), options);
    if (auto s = t->start(); !s) return std::unexpected(SendError{std::move(s.error())});
    if (auto s = t->wait_for_head(); !s) return std::unexpected(SendError{std::move(s.error())});
    if (!is_redirect_status(t->status()) || !t->location()) return t;

    auto next = t->url().resolve(*t->location());
    if (!next) return std::unexpected(SendError{std::move(next.error()), true});
    earlier.push_back(std::move(current));
    current = next->text();
    const HttpClientSettings& settings = client.settings();
    std::optional<std::string> refusal =
        options.release     ? check_redirect(current, earlier, settings.release_hosts)
        : settings.redirects ? settings.redirects(current, earlier)
                             : follow_redirects(earlier);
    if (!refusal && !next->is_https()) {
      refusal = fmt::format("Refusing a redirect to an address that is not HTTPS: {}", current);
    }
    if (refusal) return std::unexpected(SendError{Error(std::move(*refusal)), true});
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

void Interrupt::trigger() {
  set_.store(true);
  std::lock_guard lock(mutex_);
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void Interrupt::attach(void* multi) {
  std::lock_guard lock(mutex_);
  multi_ = multi;
}

void Interrupt::detach() {
  std::lock_guard lock(mutex_);
  multi_ = nullptr;
}

Error unknown_host(std::string_view url) {
  return Error(fmt::format("Refusing to connect to an unknown host: {}", url));
}

Result<HttpBody> http_get(const HttpClient& client, std::string_view url,
                          std::optional<milliseconds> timeout, Interrupt* interrupt) {
  if (!is_set(client.settings().release_hosts.repository)) return fail(std::string(kNoReleaseSource));
  if (!is_release_url(url, client.settings().release_hosts)) return fail(unknown_host(url));
  auto parsed = ParsedUrl::parse(url);
  if (!parsed || !parsed->names_host_of(url)) return fail(unknown_host(url));

  RequestOptions options{.release = true,
                         .wait = timeout.value_or(client.settings().wait_timeout),
                         .interrupt = interrupt};
  auto sent = send_get(client, std::string(url), std::move(*parsed), options);
  std::string host = url_host(url);
  if (!sent) {
    Error e = std::move(sent.error().error);
    if (!sent.error().redirect_refused) e = Error::marked(Unreachable{host}, std::move(e));
    return fail(std::move(e).context(fmt::format(fmt::runtime(texts::connecting_to), url)));
  }

  long status = (*sent)->status();
  if (status >= 200 && status <= 299) {
    auto length = (*sent)->content_length();
    return HttpBody{std::move(*sent), length};
  }
  Error answer = answer_error(url, status);
  if (status == 403 || status == 429) return fail(Error::marked(RateLimited{host}, std::move(answer)));
  if (status == 404) return fail(Error::marked(NotFound{std::string(url)}));
  if (status >= 500 && status <= 599) return fail(Error::marked(Unreachable{host}, std::move(answer)));
  return fail(std::move(answer));
}

}  // namespace http_detail

Result<HttpClient> make_http_client(HttpClientSettings settings) {
  if (auto s = init_curl(); !s) return std::unexpected(std::move(s.error()));
  auto state = std::make_shared<HttpClient::State>();
  state->settings = std::move(settings);
  state->seam = current_seam();
  return HttpClient(std::move(state));
}

Result<HttpClient> make_content_client() {
  return make_http_client({.user_agent = "TAVERIN Launcher/0.1",
                           .connect_timeout = std::chrono::seconds(15),
                           .wait_timeout = std::chrono::seconds(900)});
}

Result<HttpClient> make_release_client(milliseconds connect_timeout, milliseconds request_timeout,
                                       const ReleaseHosts& hosts) {
  if (!is_set(hosts.repository)) return fail(std::string(kNoReleaseSource));
  HttpClientSettings settings{
      .user_agent = fmt::format(fmt::runtime(kReleaseUserAgent), VELMO_VERSION),
      .connect_timeout = connect_timeout,
      .wait_timeout = request_timeout,
      .redirects = [hosts](std::string_view next, std::span<const std::string> earlier) {
        return check_redirect(next, earlier, hosts);
      },
      .release_hosts = hosts,
  };
  return with_context(make_http_client(std::move(settings)), "Creating HTTP client for updater");
}

Result<HttpBody> http_get(const HttpClient& client, std::string_view url,
                          std::optional<milliseconds> timeout) {
  return http_detail::http_get(client, url, timeout, nullptr);
}

namespace {

using ChunkSink = std::function<Status(std::span<const std::byte>)>;

// The body into `file` through `write`; the file is rewound once the body has ended.
Status download_body(const HttpClient& client, std::string_view url, std::string_view label,
                     platform::File& file, std::uint64_t cap, const DownloadProgress& progress,
                     const SteadyNow& now, const ChunkSink& write) {
  auto downloading = [&](Error e) {
    return fail(std::move(e).context(fmt::format(fmt::runtime(texts::downloading), label)));
  };
  auto too_large = [&] { return fail(fmt::format("{} exceeds the download size limit", label)); };
  auto clock = [&] { return now ? now() : steady_clock::now(); };

  auto parsed = ParsedUrl::parse(url);
  if (!parsed) return downloading(std::move(parsed.error()));
  RequestOptions options{.wait = client.settings().wait_timeout};
  auto sent = send_get(client, std::string(url), std::move(*parsed), options);
  if (!sent) return downloading(std::move(sent.error().error));
  Transfer& body = **sent;
  if (body.status() < 200 || body.status() > 299) {
    return downloading(answer_error(url, body.status()));
  }
  std::optional<std::uint64_t> total = body.content_length();
  if (total && *total > cap) return too_large();

  if (progress) progress(0, total);
  auto last_report = clock();
  std::vector<std::byte> chunk(kFileChunk);
  std::uint64_t received = 0;
  for (;;) {
    auto n = body.read(chunk);
    if (!n) return std::unexpected(std::move(n.error()));
    if (*n == 0) break;
    received += *n;
    if (received > cap) return too_large();
    if (auto s = write(std::span(chunk).first(*n)); !s) return fail(std::move(s.error()));
    if (progress && clock() - last_report >= kProgressEvery) {
      progress(received, total);
      last_report = clock();
    }
  }
  if (progress) progress(received, total);
  if (auto e = file.seek_start()) return fail(Error::os(e.code, e.message));
  return {};
}

}  // namespace

Result<platform::File> download_to_file(const HttpClient& client, std::string_view url,
                                        std::string_view label, platform::File file,
                                        std::uint64_t cap, const DownloadProgress& progress,
                                        const SteadyNow& now) {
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
  auto digest = writer.finish();
  if (!digest) return fail(std::move(digest.error()));
  return HashedFile(std::move(file), std::move(*digest));
}

std::string seconds_text(std::chrono::nanoseconds d) {
  return fmt::format("{}", std::chrono::duration<double>(d).count());
}

}  // namespace velmo
