// Release addresses and redirects: the first line is the address asked for, every further line
// a redirect. Whatever the allow-list lets through, curl (which makes the request) must read as
// HTTPS to a listed host with no user name and the usual port, within the redirect limit.
#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/driver.hpp"
#include "main/http_urls.hpp"
#include "main/release_hosts.hpp"

namespace {

// check_reaches_listed_host compares with asset_hosts by index 0 and 1, so another asset host here
// needs a comparison there too. The dictionary in main spells these same hosts and paths, so
// mutated input can get past the allow-list and reach the checks behind it.
constexpr velmo::ReleaseHosts kHosts{
    .web_host = "code.example",
    .api_host = "api.code.example",
    .asset_hosts = {"objects.assets.example", "release.assets.example"},
    .repository = "owner/velmo",
    .mirror_prefix = "https://mirror.example/launcher/velmo/releases/download/",
};

struct Parts {
  std::string scheme, host;
  bool user = false, password = false;
  std::optional<std::string> port;
};

std::optional<std::string> part(CURLU* u, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(u, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

// The address as curl reads it, or nothing when curl refuses it (then no request is made).
std::optional<Parts> curl_reads(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  // Flags 0 also mean that curl guesses no scheme: "code.example/x" is refused here.
  if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  Parts p;
  p.scheme = part(u.get(), CURLUPART_SCHEME).value_or("");
  p.host = part(u.get(), CURLUPART_HOST).value_or("");
  p.user = part(u.get(), CURLUPART_USER).has_value();
  p.password = part(u.get(), CURLUPART_PASSWORD).has_value();
  p.port = part(u.get(), CURLUPART_PORT);
  return p;
}

// An address curl cannot read passes, since no request would follow. With mirror_only the mirror
// is the one host accepted, so a chain that began at the mirror may not move on to the other
// release hosts.
void check_reaches_listed_host(const std::string& url, bool mirror_only) {
  auto p = curl_reads(url);
  if (!p) return;
  FUZZ_CHECK(p->scheme == "https", "{} was allowed but curl asks by {}", url, p->scheme);
  bool listed = p->host == velmo::mirror_host(kHosts);
  if (!mirror_only) {
    listed = listed || p->host == kHosts.web_host || p->host == kHosts.api_host ||
             p->host == kHosts.asset_hosts[0] || p->host == kHosts.asset_hosts[1];
  }
  FUZZ_CHECK(listed, "{} was allowed but curl goes to {}", url, p->host);
  FUZZ_CHECK(!p->user && !p->password, "{} was allowed with a user name", url);
  FUZZ_CHECK(!p->port || *p->port == "443", "{} was allowed with the port {}", url, *p->port);
}

void one(std::string_view input) {
  std::vector<std::string> chain;
  // The bound is <= so that empty input still gives one empty line and chain.front() exists. For
  // "a\nb" (size 3) the pieces start at 0 and 2, then at becomes 4 and the loop ends.
  for (std::size_t at = 0; at <= input.size();) {
    std::size_t nl = input.find('\n', at);
    if (nl == std::string_view::npos) nl = input.size();
    chain.emplace_back(input.substr(at, nl - at));
    at = nl + 1;
  }
  // curl stops at a zero byte; the launcher's addresses never hold one.
  for (const auto& url : chain) {
    if (url.find('\0') != std::string::npos) return;
  }
  const std::string& first = chain.front();
  bool mirror = velmo::is_mirror_archive_url(first, kHosts);
  // A refused first address is no failure, and its redirects are still tried.
  if (velmo::is_release_url(first, kHosts)) check_reaches_listed_host(first, mirror);
  if (mirror) {
    FUZZ_CHECK(velmo::url_host(first) == velmo::mirror_host(kHosts), "the mirror address {} names {}",
               first, velmo::url_host(first));
  }
  for (std::size_t i = 1; i < chain.size(); ++i) {
    // The span holds the first address and the redirects before this one, i entries in all. A true
    // result from check_redirect is a refusal and ends the chain.
    std::span<const std::string> earlier(chain.data(), i);
    if (velmo::check_redirect(chain[i], earlier, kHosts)) break;
    FUZZ_CHECK(i <= velmo::kMaxReleaseRedirects, "redirect {} was followed", i);
    check_reaches_listed_host(chain[i], mirror);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return velmo::fuzz::run(
      argc, argv,
      {.name = "release_urls",
       .one = one,
       .dictionary = {"https://", "http://", "code.example", "api.code.example",
                      "objects.assets.example", "release.assets.example", "mirror.example",
                      "/owner/velmo/releases/download/", "/owner/velmo/releases/latest",
                      "/repos/owner/velmo/releases/", "/launcher/velmo/releases/download/",
                      "velmo-win64.zip", "v2.1.4", "@", ":", ":443", ":8443", "%2e", "%2F", "%5c",
                      "..", "\\", "?", "#", "/", "\n", "%00", "[::1]", "user:pass@", "\t", " ",
                      "evil.example", "HTTPS://", "CODE.example", "code.example."},
       .max_len = 1024});
}
