// HTTPS through libcurl: a transfer driven from the reading thread, so that the body is pulled
// at the reader's pace and a silent server is noticed by the wait time-out.
#include "platform/https.hpp"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace velmo::platform {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// curl hands the body over in pieces of this size.
constexpr long kReceiveBuffer = 128 * 1024;
// Past this much unread body, the transfer pauses until the reader catches up.
constexpr std::size_t kMaxBuffered = 1024 * 1024;

// The static runs curl's global set-up once, even with several threads arriving together. Its
// result is kept, so a failure is reported again to later callers without another try.
bool init_curl(std::string& error) {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) error = curl_easy_strerror(code);
  return code == CURLE_OK;
}

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// curl allocates the text, so it is copied and then released with curl_free. A part the address
// does not have comes back as nothing, which url_of turns into its has_ flags.
std::optional<std::string> url_part(CURLU* handle, CURLUPart which) {
  char* out = nullptr;
  if (curl_url_get(handle, which, &out, 0) != CURLUE_OK || out == nullptr) return std::nullopt;
  std::string s(out);
  curl_free(out);
  return s;
}

HttpsUrl url_of(CURLU* handle, std::string_view fallback) {
  HttpsUrl url;
  url.text = url_part(handle, CURLUPART_URL).value_or(std::string(fallback));
  url.scheme = url_part(handle, CURLUPART_SCHEME).value_or("");
  url.host = url_part(handle, CURLUPART_HOST).value_or("");
  url.has_user = url_part(handle, CURLUPART_USER).has_value();
  url.has_password = url_part(handle, CURLUPART_PASSWORD).has_value();
  url.has_port = url_part(handle, CURLUPART_PORT).has_value();
  return url;
}

// The value of a header line "Name: value" when its name is `name`, else nothing.
std::optional<std::string_view> header_value(std::string_view line, std::string_view name) {
  // The colon must sit right where the name ends: "Location: /a" has it at 8, the length of
  // "location". A longer name sharing that beginning fails here, and so does a line without a
  // colon (npos). Letter case is ignored.
  auto colon = line.find(':');
  if (colon != name.size() || strncasecmp(line.data(), name.data(), name.size()) != 0) {
    return std::nullopt;
  }
  std::string_view value = line.substr(colon + 1);
  auto first = value.find_first_not_of(" \t");
  // A header that is present but blank gives an empty view, distinct from the nothing of another
  // header.
  if (first == std::string_view::npos) return std::string_view();
  auto last = value.find_last_not_of(" \t\r\n");
  return value.substr(first, last - first + 1);
}

// One GET, moved forward only while the caller is inside wait_for_head() or read(): both go
// through drive(), which lets curl call on_header and on_body on that same thread, so the fields
// need no lock. on_body fills buffer_ and take() empties it. The callbacks hold the object's
// address, hence no copying.
class CurlExchange final : public HttpsExchange {
 public:
  CurlExchange(const HttpsRequest& request, HttpsCancel* cancel)
      : request_(request), cancel_(cancel) {}

  ~CurlExchange() override {
    // The order matters: the cancel callback holds multi_, so it is detached before that handle is
    // freed. The easy handle leaves the multi handle before either is cleaned up, and the lists go
    // last because curl uses them without copying.
    if (cancel_) cancel_->detach();
    if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_);
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    curl_slist_free_all(headers_);
    curl_slist_free_all(connect_to_);
  }

  CurlExchange(const CurlExchange&) = delete;
  CurlExchange& operator=(const CurlExchange&) = delete;

  HttpsError start();
  HttpsError wait_for_head() override {
    // drive() also returns without error when the transfer ended before the head was complete, so
    // head_done_ is checked again.
    if (auto e = drive([this] { return head_done_; })) return e;
    if (!head_done_) return {std::string(kHttpsNoAnswer)};
    return {};
  }
  HttpsError read(std::span<std::byte> out, std::size_t& got) override;
  int status() const override { return static_cast<int>(status_); }
  const std::optional<std::string>& location() const override { return location_; }
  std::optional<std::uint64_t> content_length() const override { return content_length_; }

 private:
  template <class Ready>
  HttpsError drive(Ready ready);
  HttpsError failure() const {
    // curl's buffer holds the detailed text when it wrote one; otherwise the general text for the
    // code has to do.
    if (error_buffer_[0] != '\0') return {error_buffer_};
    return {curl_easy_strerror(result_)};
  }
  // A body framed by nothing but the end of the connection is whole only when the server closed
  // the TLS session properly; anything else may be a cut.
  bool cut_short() const {
    // 204 and 304 answers have no body, so they need no framing. A 200 with neither a length nor
    // chunked coding does depend on close_notify_.
    bool unframed = head_done_ && !content_length_ && !chunked_ && status_ != 204 && status_ != 304;
    return unframed && !close_notify_;
  }
  std::size_t take(std::span<std::byte> out);

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static CURLcode on_ssl_context(CURL* easy, void* ssl_ctx, void* self);
  static void on_tls_event(const SSL* ssl, int where, int value);

  HttpsRequest request_;
  HttpsCancel* cancel_;
  UrlHandle url_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  curl_slist* connect_to_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE] = {};

  std::vector<std::byte> buffer_;
  // Unread body is buffer_ from position_ to its end; the bytes before it were already handed out.
  std::size_t position_ = 0;
  bool head_done_ = false;
  bool paused_ = false;
  bool finished_ = false;
  CURLcode result_ = CURLE_OK;
  bool chunked_ = false;
  bool close_notify_ = false;
  // Last time data arrived or a read began to wait; drive() measures the server's silence from
  // here.
  steady_clock::time_point last_activity_;

  long status_ = 0;
  std::optional<std::string> location_;
  std::optional<std::uint64_t> content_length_;
};

// Prepares the handles and options without any traffic yet: the connection begins with the first
// curl_multi_perform in drive(). An early return may leave handles half set up, which the
// destructor copes with by checking each one.
HttpsError CurlExchange::start() {
  std::string init_error;
  if (!init_curl(init_error)) return {init_error};
  url_.reset(curl_url());
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!url_ || !easy_ || !multi_) return {"The HTTP client could not start a request"};
  if (curl_url_set(url_.get(), CURLUPART_URL, request_.url.text.c_str(), 0) != CURLUE_OK) {
    return {request_.url.text + " is no valid address"};
  }

  CURLcode rc = CURLE_OK;
  // After the first failure the remaining options are skipped, so rc still names the original
  // error at the check below.
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(easy_, option, value);
  };
  set(CURLOPT_CURLU, url_.get());
  set(CURLOPT_PROTOCOLS_STR, "https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  set(CURLOPT_USERAGENT, request_.user_agent.c_str());
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request_.connect_timeout.count()));
  set(CURLOPT_BUFFERSIZE, kReceiveBuffer);
  set(CURLOPT_ERRORBUFFER, error_buffer_);
  set(CURLOPT_HEADERFUNCTION, &CurlExchange::on_header);
  set(CURLOPT_HEADERDATA, this);
  set(CURLOPT_WRITEFUNCTION, &CurlExchange::on_body);
  set(CURLOPT_WRITEDATA, this);
  for (const auto& header : request_.headers) headers_ = curl_slist_append(headers_, header.c_str());
  if (headers_) set(CURLOPT_HTTPHEADER, headers_);
  if (request_.test_route) {
    for (const auto& mapping : request_.test_route->connect_to) {
      connect_to_ = curl_slist_append(connect_to_, mapping.c_str());
    }
    set(CURLOPT_CONNECT_TO, connect_to_);
    set(CURLOPT_NOPROXY, "*");
  }
  set(CURLOPT_SSL_CTX_FUNCTION, &CurlExchange::on_ssl_context);
  set(CURLOPT_SSL_CTX_DATA, this);
  if (rc != CURLE_OK) return {curl_easy_strerror(rc)};
  if (CURLMcode mc = curl_multi_add_handle(multi_, easy_); mc != CURLM_OK) {
    return {curl_multi_strerror(mc)};
  }
  // curl_multi_wakeup may be called from another thread. It ends a running curl_multi_poll early,
  // so drive() comes round to its is_set() check at once.
  if (cancel_) cancel_->attach([multi = multi_] { curl_multi_wakeup(multi); });
  last_activity_ = steady_clock::now();
  return {};
}

// Runs the transfer until ready() holds, it ends, it is cancelled or the server is silent too
// long. ready() is asked first, so data already received wins over an error or a cancel. A clean
// end also returns no error, with ready() still false: callers must tell the two apart.
template <class Ready>
HttpsError CurlExchange::drive(Ready ready) {
  const milliseconds wait = request_.wait_timeout;
  for (;;) {
    if (ready()) return {};
    if (finished_) {
      if (result_ != CURLE_OK) return failure();
      if (cut_short()) return {std::string(kHttpsCutShort)};
      return {};
    }
    if (cancel_ && cancel_->is_set()) return {std::string(kHttpsStopped)};

    int running = 0;
    if (CURLMcode mc = curl_multi_perform(multi_, &running); mc != CURLM_OK) {
      return {curl_multi_strerror(mc)};
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi_, &queued)) {
      if (msg->msg == CURLMSG_DONE) {
        finished_ = true;
        result_ = msg->data.result;
      }
    }
    // Back to the top, where the outcome is judged in one place, without sleeping first.
    if (ready() || finished_) continue;

    auto idle = steady_clock::now() - last_activity_;
    if (idle >= wait) return {https_silence_text(wait)};
    // Rounded up so that 0.4 ms left waits 1 ms rather than spinning on 0. The cap has long waits
    // look again every second: with 17.7 s left, the poll gets 1000 ms.
    auto left = std::chrono::ceil<milliseconds>(wait - idle);
    int timeout_ms = static_cast<int>(std::min<milliseconds::rep>(left.count(), 1000));
    if (CURLMcode mc = curl_multi_poll(multi_, nullptr, 0, timeout_ms, nullptr); mc != CURLM_OK) {
      return {curl_multi_strerror(mc)};
    }
  }
}

std::size_t CurlExchange::take(std::span<std::byte> out) {
  std::size_t n = std::min(out.size(), buffer_.size() - position_);
  std::memcpy(out.data(), buffer_.data() + position_, n);
  position_ += n;
  // Storage is reset only once drained, which avoids shifting the rest on each small read. With
  // 100 bytes held and room for 60, the first call moves position_ to 60, the second takes 40 and
  // resets.
  if (position_ == buffer_.size()) {
    buffer_.clear();
    position_ = 0;
  }
  return n;
}

// Buffered bytes are served before the transfer is driven, so what arrived ahead of a failure is
// still delivered. For a non-empty out, got == 0 without an error means the end of the body.
HttpsError CurlExchange::read(std::span<std::byte> out, std::size_t& got) {
  got = 0;
  if (out.empty()) return {};
  if (position_ < buffer_.size()) {
    got = take(out);
    return {};
  }
  if (paused_) {
    // Cleared before the call, since on_body may run within it and set the flag again.
    paused_ = false;
    // The held-back piece may arrive inside this call.
    curl_easy_pause(easy_, CURLPAUSE_CONT);
  }
  // The wait time-out counts from here: a reader that was busy elsewhere is no silent server.
  last_activity_ = steady_clock::now();
  if (auto e = drive([this] { return position_ < buffer_.size(); })) return e;
  got = take(out);
  return {};
}

// curl calls this once per header line, the status line and the closing blank line included.
// Returning anything but n would abort the transfer.
std::size_t CurlExchange::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<CurlExchange*>(self);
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
    // An interim 1xx head also ends in a blank line; it leaves head_done_ false, so the wait goes
    // on for the real answer.
    if (code >= 200) {
      t->status_ = code;
      curl_off_t length = -1;
      curl_easy_getinfo(t->easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      // curl gives -1 when the length is unknown; content_length_ then stays empty, which
      // cut_short() relies on.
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

std::size_t CurlExchange::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  auto* t = static_cast<CurlExchange*>(self);
  // Pausing takes none of this piece; curl keeps it and delivers it again once read() resumes. The
  // test comes before the append, so the unread part can pass the limit by up to one piece.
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

// The index is reserved once for the whole process and shared by the set and get calls; each
// SSL_CTX keeps its own exchange under it.
int exchange_slot() {
  static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

void CurlExchange::on_tls_event(const SSL* ssl, int where, int value) {
  // SSL_CB_READ_ALERT combines two bits, so both must match, or alerts we send would pass too. The
  // low byte of value is the alert's description, the byte above it the level.
  if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (value & 0xff) != SSL_AD_CLOSE_NOTIFY) return;
  auto* t = static_cast<CurlExchange*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), exchange_slot()));
  if (t) t->close_notify_ = true;
}

// Called by curl before the handshake, in time to watch its events. An extra CA file adds to the
// context's certificate store, and any code but CURLE_OK fails the transfer.
CURLcode CurlExchange::on_ssl_context(CURL*, void* ssl_ctx, void* self) {
  auto* t = static_cast<CurlExchange*>(self);
  auto* ctx = static_cast<SSL_CTX*>(ssl_ctx);
  // Tells a body that ends with the connection from one cut short.
  SSL_CTX_set_ex_data(ctx, exchange_slot(), t);
  SSL_CTX_set_info_callback(ctx, &CurlExchange::on_tls_event);
  if (t->request_.test_route && !t->request_.test_route->extra_ca_file.empty()) {
    const std::string& ca = t->request_.test_route->extra_ca_file;
    if (X509_STORE_load_file(SSL_CTX_get_cert_store(ctx), ca.c_str()) != 1) {
      return CURLE_SSL_CACERT_BADFILE;
    }
  }
  return CURLE_OK;
}

// An empty handle accepts only a complete address; one that already holds an address resolves text
// against it, which resolve_https_url uses.
std::optional<HttpsUrl> set_url(UrlHandle handle, std::string_view text, std::string& error) {
  CURLUcode rc = curl_url_set(handle.get(), CURLUPART_URL, std::string(text).c_str(), 0);
  if (rc != CURLUE_OK) {
    error = curl_url_strerror(rc);
    return std::nullopt;
  }
  return url_of(handle.get(), text);
}

}  // namespace

std::optional<HttpsUrl> parse_https_url(std::string_view text, std::string& error) {
  UrlHandle handle(curl_url());
  if (!handle) {
    error = "out of memory";
    return std::nullopt;
  }
  return set_url(std::move(handle), text, error);
}

// With a base path of /x/y, the location "z" gives /x/z, while a complete address replaces the
// base.
std::optional<HttpsUrl> resolve_https_url(const HttpsUrl& base, std::string_view location,
                                          std::string& error) {
  UrlHandle handle(curl_url());
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, base.text.c_str(), 0) != CURLUE_OK) {
    error = base.text + " is no valid address";
    return std::nullopt;
  }
  return set_url(std::move(handle), location, error);
}

// The exchange keeps the plain cancel pointer until its destructor detaches, so cancel must
// outlive it. On failure error is set and the result is null.
std::unique_ptr<HttpsExchange> start_https_get(const HttpsRequest& request, HttpsCancel* cancel,
                                               HttpsError& error) {
  auto exchange = std::make_unique<CurlExchange>(request, cancel);
  error = exchange->start();
  if (error) return nullptr;
  return exchange;
}

}  // namespace velmo::platform
