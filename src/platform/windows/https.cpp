// HTTPS through WinHTTP, in its synchronous mode: each wait is bounded by the request's own
// time-outs, and a cancel closes the request handle, which ends the call waiting on it.
#include "platform/https.hpp"

#include <algorithm>

#include <winsock2.h>
#include <windows.h>
#include <wincrypt.h>
#include <winhttp.h>

#include <fmt/format.h>

#include "platform/windows/text.hpp"

namespace velmo::platform {

namespace {

using win::narrow;
using win::widen;

std::string winhttp_error_text(DWORD code) {
  wchar_t* text = nullptr;
  DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                               FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           GetModuleHandleW(L"winhttp.dll"), code, 0,
                           reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words;
  if (n > 0 && text) {
    words = narrow(std::wstring_view(text, n));
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                              words.back() == '.')) {
      words.pop_back();
    }
  }
  if (text) LocalFree(text);
  if (words.empty()) words = fmt::format("WinHTTP error {}", code);
  return words;
}

struct Handle {
  HINTERNET h = nullptr;
  Handle() = default;
  explicit Handle(HINTERNET v) : h(v) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  void reset() {
    if (h) WinHttpCloseHandle(h);
    h = nullptr;
  }
};

// Where the authority of an absolute address starts and ends ("https://" + authority + ...).
std::string_view authority_of(std::string_view text) {
  auto scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos) return {};
  std::string_view rest = text.substr(scheme_end + 3);
  return rest.substr(0, rest.find_first_of("/?#"));
}

bool authority_has_port(std::string_view authority) {
  if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) {
    auto close = authority.find(']');
    return close != std::string_view::npos && authority.substr(close + 1).starts_with(':');
  }
  return authority.find(':') != std::string_view::npos;
}

// Cracked parts of an address, as WinHTTP itself will connect to it.
struct Cracked {
  HttpsUrl url;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path_and_query;  // what the request line asks for
};

std::optional<Cracked> crack(std::string_view text, std::string& error) {
  std::wstring wide = widen(text);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUserNameLength =
      parts.dwPasswordLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (text.find("://") == std::string_view::npos || text.find_first_of(" \t\r\n") != std::string_view::npos ||
      !WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts) ||
      parts.dwHostNameLength == 0) {
    error = "not an absolute address";
    return std::nullopt;
  }
  Cracked c;
  c.url.text = std::string(text);
  std::wstring scheme(parts.lpszScheme, parts.dwSchemeLength);
  for (auto& ch : scheme) ch = static_cast<wchar_t>(towlower(ch));
  c.url.scheme = narrow(scheme);
  c.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  c.url.host = narrow(c.host);
  c.url.has_user = parts.dwUserNameLength > 0;
  c.url.has_password = parts.dwPasswordLength > 0;
  c.url.has_port = authority_has_port(authority_of(text));
  c.port = parts.nPort;
  c.path_and_query.assign(parts.lpszUrlPath ? parts.lpszUrlPath : L"", parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) {
    std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    // The fragment is the client's alone, never sent.
    c.path_and_query += extra.substr(0, extra.find(L'#'));
  }
  if (c.path_and_query.empty()) c.path_and_query = L"/";
  return c;
}

// The path with its "." and ".." segments taken out, as a reference is resolved.
std::string remove_dot_segments(std::string_view in) {
  std::string out;
  while (!in.empty()) {
    if (in.starts_with("../")) {
      in.remove_prefix(3);
    } else if (in.starts_with("./")) {
      in.remove_prefix(2);
    } else if (in.starts_with("/./")) {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.starts_with("/../") || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      auto cut = out.rfind('/');
      out.erase(cut == std::string::npos ? 0 : cut);
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      auto next = in.find('/', 1);
      if (next == std::string_view::npos) next = in.size();
      out += in.substr(0, next);
      in.remove_prefix(next);
    }
  }
  return out;
}

class WinHttpExchange final : public HttpsExchange {
 public:
  WinHttpExchange(const HttpsRequest& request, HttpsCancel* cancel)
      : request_(request), cancel_(cancel) {}

  ~WinHttpExchange() override {
    if (cancel_) cancel_->detach();
    close_request();
    if (trusted_extra_) CertFreeCertificateContext(trusted_extra_);
  }

  HttpsError start();
  HttpsError wait_for_head() override;
  HttpsError read(std::span<std::byte> out, std::size_t& got) override;
  int status() const override { return status_; }
  const std::optional<std::string>& location() const override { return location_; }
  std::optional<std::uint64_t> content_length() const override { return content_length_; }

 private:
  HINTERNET request_handle() {
    std::lock_guard lock(mutex_);
    return request_handle_;
  }
  void close_request() {
    std::lock_guard lock(mutex_);
    if (request_handle_) WinHttpCloseHandle(request_handle_);
    request_handle_ = nullptr;
  }
  // The failure of the last call, in the words every client uses where they say the same.
  HttpsError failure(DWORD code) const {
    if (cancel_ && cancel_->is_set()) return {std::string(kHttpsStopped)};
    if (untrusted_) return {"the server's certificate is not trusted: " + untrusted_why_};
    // Wine's WinHTTP passes the socket's own time-out through.
    if (code == ERROR_WINHTTP_TIMEOUT || code == WSAETIMEDOUT) {
      return {https_silence_text(request_.wait_timeout)};
    }
    return {winhttp_error_text(code)};
  }
  std::optional<std::wstring> query_text(DWORD what);
  HttpsError load_extra_authority();
  static void CALLBACK on_status(HINTERNET handle, DWORD_PTR context, DWORD status, void* info,
                                 DWORD length);
  bool server_is_trusted(HINTERNET handle);

  HttpsRequest request_;
  HttpsCancel* cancel_;
  Handle session_;
  Handle connection_;
  std::mutex mutex_;
  HINTERNET request_handle_ = nullptr;
  PCCERT_CONTEXT trusted_extra_ = nullptr;
  bool untrusted_ = false;
  std::string untrusted_why_;

  int status_ = 0;
  std::optional<std::string> location_;
  std::optional<std::uint64_t> content_length_;
  std::uint64_t received_ = 0;
};

HttpsError WinHttpExchange::load_extra_authority() {
  HANDLE file = CreateFileW(widen(request_.test_route->extra_ca_file).c_str(), GENERIC_READ,
                            FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {"the extra certificate authority could not be read"};
  std::string pem(64 * 1024, '\0');
  DWORD got = 0;
  BOOL ok = ReadFile(file, pem.data(), static_cast<DWORD>(pem.size()), &got, nullptr);
  CloseHandle(file);
  pem.resize(ok ? got : 0);
  DWORD der_size = 0;
  if (!CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                            nullptr, &der_size, nullptr, nullptr)) {
    return {"the extra certificate authority is no PEM certificate"};
  }
  std::vector<BYTE> der(der_size);
  CryptStringToBinaryA(pem.c_str(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                       der.data(), &der_size, nullptr, nullptr);
  trusted_extra_ = CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(), der_size);
  if (!trusted_extra_) return {"the extra certificate authority is no certificate"};
  return {};
}

// With an extra authority, WinHTTP is told to let an unknown root through, and this check stands
// in for that one test before the request is sent: the chain must verify for the host (names,
// dates, usage) and end either at a root the system trusts or at the extra authority.
bool WinHttpExchange::server_is_trusted(HINTERNET handle) {
  PCCERT_CONTEXT server = nullptr;
  DWORD size = sizeof(server);
  if (!WinHttpQueryOption(handle, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &server, &size) || !server) {
    untrusted_why_ = fmt::format("no certificate to check ({})", winhttp_error_text(GetLastError()));
    return false;
  }
  // The server sends its own certificate, not the authority: the chain finds that here.
  HCERTSTORE extra = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
  HCERTSTORE authority = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (extra && authority) {
    CertAddCertificateContextToStore(authority, trusted_extra_, CERT_STORE_ADD_ALWAYS, nullptr);
    CertAddStoreToCollection(extra, authority, 0, 0);
    CertAddStoreToCollection(extra, server->hCertStore, 0, 0);
  }
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof(para);
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  bool trusted = false;
  if (extra && authority &&
      CertGetCertificateChain(nullptr, server, nullptr, extra, &para, 0, nullptr, &chain)) {
    std::wstring host = widen(request_.url.host);
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof(ssl);
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = host.data();
    // The root alone may be unknown: it is compared with the extra authority below.
    ssl.fdwChecks = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof(policy);
    policy.dwFlags = CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS result{};
    result.cbSize = sizeof(result);
    bool policy_ok = CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &result) &&
                     result.dwError == 0;
    const CERT_SIMPLE_CHAIN* simple = chain->cChain > 0 ? chain->rgpChain[0] : nullptr;
    DWORD errors = chain->TrustStatus.dwErrorStatus;
    untrusted_why_ = fmt::format("chain status {:#x}, policy {:#x}", errors, static_cast<unsigned long>(result.dwError));
    if (policy_ok && simple && simple->cElement > 0) {
      PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
      bool root_is_extra = CertCompareCertificate(X509_ASN_ENCODING, root->pCertInfo, trusted_extra_->pCertInfo);
      trusted = errors == CERT_TRUST_NO_ERROR ||
                (root_is_extra && (errors & ~CERT_TRUST_IS_UNTRUSTED_ROOT) == 0);
    }
    CertFreeCertificateChain(chain);
  }
  if (extra) CertCloseStore(extra, 0);
  if (authority) CertCloseStore(authority, 0);
  CertFreeCertificateContext(server);
  return trusted;
}

void CALLBACK WinHttpExchange::on_status(HINTERNET handle, DWORD_PTR context, DWORD status, void*, DWORD) {
  auto* self = reinterpret_cast<WinHttpExchange*>(context);
  if (status != WINHTTP_CALLBACK_STATUS_SENDING_REQUEST || !self || !self->trusted_extra_) return;
  if (!self->server_is_trusted(handle)) {
    self->untrusted_ = true;
    // Nothing of the request goes to a server that failed the check.
    self->close_request();
  }
}

HttpsError WinHttpExchange::start() {
  std::string why;
  auto cracked = crack(request_.url.text, why);
  if (!cracked) return {request_.url.text + " is no valid address: " + why};
  if (!cracked->url.is_https()) return {"only HTTPS addresses are allowed"};

  const auto& route = request_.test_route;
  std::wstring proxy;
  if (route && !route->connect_to.empty()) {
    // "host:443:127.0.0.1:port": WinHTTP has no such mapping, so the connection goes through a
    // tunnel (CONNECT) at the mapped address, which keeps the host, its name check and SNI.
    std::string_view mapping = route->connect_to.front();
    auto third = mapping.find(':', mapping.find(':') + 1);
    proxy = widen(mapping.substr(third + 1));
  }
  std::wstring agent = widen(request_.user_agent);
  if (!proxy.empty()) {
    session_.h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_NAMED_PROXY, proxy.c_str(),
                             WINHTTP_NO_PROXY_BYPASS, 0);
  } else {
    session_.h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                             WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    if (!session_.h) {
      session_.h = WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                               WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
  }
  if (!session_.h) return failure(GetLastError());
  int connect_ms = static_cast<int>(request_.connect_timeout.count());
  int wait_ms = static_cast<int>(request_.wait_timeout.count());
  WinHttpSetTimeouts(session_.h, connect_ms, connect_ms, wait_ms, wait_ms);
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | 0x00002000 /* TLS 1.3 */;
  if (!WinHttpSetOption(session_.h, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols))) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;
    WinHttpSetOption(session_.h, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols, sizeof(protocols));
  }

  connection_.h = WinHttpConnect(session_.h, cracked->host.c_str(), cracked->port, 0);
  if (!connection_.h) return failure(GetLastError());
  HINTERNET req = WinHttpOpenRequest(connection_.h, L"GET", cracked->path_and_query.c_str(), nullptr,
                                     WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
  if (!req) return failure(GetLastError());
  {
    std::lock_guard lock(mutex_);
    request_handle_ = req;
  }
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  WinHttpSetOption(req, WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof(never));
  WinHttpSetOption(req, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &wait_ms, sizeof(wait_ms));
  for (const auto& header : request_.headers) {
    std::wstring line = widen(header);
    WinHttpAddRequestHeaders(req, line.c_str(), static_cast<DWORD>(line.size()), WINHTTP_ADDREQ_FLAG_ADD);
  }
  if (route && !route->extra_ca_file.empty()) {
    if (auto e = load_extra_authority()) return e;
    DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    WinHttpSetOption(req, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags));
    WinHttpSetStatusCallback(req, &WinHttpExchange::on_status, WINHTTP_CALLBACK_FLAG_SEND_REQUEST, 0);
  }
  if (cancel_) cancel_->attach([this] { close_request(); });
  return {};
}

std::optional<std::wstring> WinHttpExchange::query_text(DWORD what) {
  HINTERNET req = request_handle();
  DWORD size = 0;
  WinHttpQueryHeaders(req, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(req, what, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

HttpsError WinHttpExchange::wait_for_head() {
  if (cancel_ && cancel_->is_set()) return {std::string(kHttpsStopped)};
  HINTERNET req = request_handle();
  if (!req) return failure(ERROR_WINHTTP_OPERATION_CANCELLED);
  if (!WinHttpSendRequest(req, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0,
                          reinterpret_cast<DWORD_PTR>(this))) {
    return failure(GetLastError());
  }
  if (!WinHttpReceiveResponse(req, nullptr)) {
    DWORD code = GetLastError();
    if (code == ERROR_WINHTTP_INVALID_SERVER_RESPONSE) return {std::string(kHttpsNoAnswer)};
    return failure(code);
  }
  DWORD code = 0;
  DWORD size = sizeof(code);
  if (!WinHttpQueryHeaders(req, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
    return failure(GetLastError());
  }
  status_ = static_cast<int>(code);
  if (auto v = query_text(WINHTTP_QUERY_LOCATION)) location_ = narrow(*v);
  auto encoding = query_text(WINHTTP_QUERY_TRANSFER_ENCODING);
  bool chunked = encoding && encoding->find(L"chunked") != std::wstring::npos;
  if (auto v = query_text(WINHTTP_QUERY_CONTENT_LENGTH); v && !chunked) {
    try {
      content_length_ = std::stoull(*v);
    } catch (const std::exception&) {
      return {"the server announced no valid length"};
    }
  }
  return {};
}

HttpsError WinHttpExchange::read(std::span<std::byte> out, std::size_t& got) {
  got = 0;
  if (out.empty()) return {};
  if (cancel_ && cancel_->is_set()) return {std::string(kHttpsStopped)};
  HINTERNET req = request_handle();
  if (!req) return failure(ERROR_WINHTTP_OPERATION_CANCELLED);
  // Waits for what has come, then takes no more than that: a read asked for more than is there
  // would wait on for the rest.
  DWORD available = 0;
  if (!WinHttpQueryDataAvailable(req, &available)) return failure(GetLastError());
  DWORD n = 0;
  DWORD want = static_cast<DWORD>(std::min<std::size_t>({out.size(), available, std::size_t{1} << 30}));
  if (want > 0 && !WinHttpReadData(req, out.data(), want, &n)) return failure(GetLastError());
  if (cancel_ && cancel_->is_set()) return {std::string(kHttpsStopped)};
  received_ += n;
  // WinHTTP ends a body whose connection closed early as it ends a whole one.
  if (n == 0 && content_length_ && received_ < *content_length_) return {std::string(kHttpsCutShort)};
  got = n;
  return {};
}

}  // namespace

std::optional<HttpsUrl> parse_https_url(std::string_view text, std::string& error) {
  auto cracked = crack(text, error);
  if (!cracked) return std::nullopt;
  return cracked->url;
}

std::optional<HttpsUrl> resolve_https_url(const HttpsUrl& base, std::string_view location,
                                          std::string& error) {
  std::string_view ref = location;
  auto colon = ref.find(':');
  auto first_stop = ref.find_first_of("/?#");
  if (colon != std::string_view::npos && colon > 0 && (first_stop == std::string_view::npos || colon < first_stop)) {
    return parse_https_url(ref, error);  // absolute
  }
  std::string_view text = base.text;
  auto scheme_end = text.find("://");
  std::string_view authority = authority_of(text);
  std::string prefix(text.substr(0, scheme_end + 3));
  std::string_view after = text.substr(scheme_end + 3 + authority.size());
  std::string_view base_path = after.substr(0, after.find_first_of("?#"));
  std::string_view base_query = after.substr(base_path.size());
  base_query = base_query.substr(0, base_query.find('#'));

  std::string out;
  if (ref.starts_with("//")) {
    out = base.scheme + ":" + std::string(ref);
  } else if (ref.empty() || ref.starts_with('#')) {
    out = prefix + std::string(authority) + std::string(base_path) + std::string(base_query) + std::string(ref);
  } else if (ref.starts_with('?')) {
    out = prefix + std::string(authority) + std::string(base_path) + std::string(ref);
  } else {
    std::string_view ref_path = ref.substr(0, ref.find_first_of("?#"));
    std::string_view ref_rest = ref.substr(ref_path.size());
    std::string merged;
    if (ref_path.starts_with('/')) {
      merged = std::string(ref_path);
    } else {
      auto slash = base_path.rfind('/');
      merged = (slash == std::string_view::npos ? std::string("/") : std::string(base_path.substr(0, slash + 1))) +
               std::string(ref_path);
    }
    out = prefix + std::string(authority) + remove_dot_segments(merged) + std::string(ref_rest);
  }
  return parse_https_url(out, error);
}

std::unique_ptr<HttpsExchange> start_https_get(const HttpsRequest& request, HttpsCancel* cancel,
                                               HttpsError& error) {
  auto exchange = std::make_unique<WinHttpExchange>(request, cancel);
  error = exchange->start();
  if (error) return nullptr;
  return exchange;
}

}  // namespace velmo::platform
