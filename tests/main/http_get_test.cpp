// http_get and the release client against the loopback server: the allow-list, the redirect
// policy hop by hop, the error markers of each answer class, and the wait time-out.
#include <gtest/gtest.h>

#include "main/http.hpp"
#include "support/test_release_hosts.hpp"
#include "support/tls_server.hpp"

namespace velmo {
namespace {

using namespace std::chrono_literals;
using test::Reply;
using test::TlsServer;

// The addresses keep their public host names while a test seam leads the connections to a TLS
// server on loopback, so host names, headers and redirects take the client's usual path. A test
// registers replies under a path or under host and path, makes a client, calls http_get and reads
// the answer through HttpBody. It then checks both ends: the text and marker types the caller got,
// and the requests the server counted. That count tells a refusal made before any traffic from one
// made after it. The seam is put in place before a client is made, in the fixture and in the
// free-standing tests alike.
const std::string kLatest = "https://api.github.com/repos/velmo-launcher/velmo/releases/latest";
// The scheme and its slashes take eight characters, so substr(8) on this address or the mirror's
// leaves host and path, the form under which the tests register a reply for one host.
const std::string kDownload =
    "https://github.com/velmo-launcher/velmo/releases/download/v2.1.5/velmo-win64.zip";
const std::string kMirror =
    "https://dl.velmo-launcher.org/launcher/velmo/releases/download/v2.1.5/velmo-win64.zip";

// Reads until a count of 0, which marks the end of the body. A failed read is recorded as a test
// failure and ends the loop with the part received so far.
std::string read_all(HttpBody& body) {
  std::string out;
  // A read may fill less than the buffer, so only the reported count is appended. If each read
  // were full, the 3,000,000-byte answer would take 428 of them and a last one of 4,000 bytes.
  std::byte buf[7000];
  for (;;) {
    auto n = body.read(buf);
    // The streamed text is evaluated only when the check fails, so error() is not asked of a good
    // result.
    EXPECT_TRUE(n) << n.error().text();
    if (!n || *n == 0) return out;
    out.append(reinterpret_cast<const char*>(buf), *n);
  }
}

class HttpGet : public ::testing::Test {
 protected:
  // Makes a new client on each call, so one test can use several silence limits. The test table
  // stands in for the build's own release hosts, which may be unset.
  HttpClient client(std::chrono::milliseconds request_timeout = 20s) {
    auto c = make_release_client(15s, request_timeout, test::kTestReleaseHosts);
    EXPECT_TRUE(c);
    return *c;
  }
  // Declared before the seam, whose initializer asks the server for its settings. Members are
  // destroyed in reverse order, so the seam goes first and the server outlives it.
  TlsServer server;
  test::ScopedHttpSeam seam{server.seam()};
};

TEST_F(HttpGet, ReadsAnAllowedAddressAsTheServerSentIt) {
  server.on("/repos/velmo-launcher/velmo/releases/latest", Reply::text(R"({"tag_name":"v2.1.5"})"));
  // Registered by path alone, this reply serves the second request although that one goes to
  // another host.
  server.on("/big", Reply::generated(3'000'000));
  auto body = http_get(client(), kLatest);
  ASSERT_TRUE(body) << body.error().text();
  // 21 bytes: 10 for the quoted key, 8 for the quoted tag, and one each for the colon and the two
  // braces.
  EXPECT_EQ(body->content_length, 21u);
  EXPECT_EQ(read_all(*body), R"({"tag_name":"v2.1.5"})");

  auto big = http_get(client(), "https://objects.githubusercontent.com/big");
  ASSERT_TRUE(big) << big.error().text();
  EXPECT_EQ(read_all(*big), test::pattern_bytes(0, 3'000'000));

  // The list covers both calls in the order they were made: index 0 is the JSON answer, index 1
  // the large one.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].line, "GET /repos/velmo-launcher/velmo/releases/latest HTTP/1.1");
  EXPECT_EQ(requests[0].sni, "api.github.com");
  EXPECT_EQ(requests[0].header("Host"), "api.github.com");
  EXPECT_EQ(requests[0].header("Accept"), "application/json, application/octet-stream, */*");
  EXPECT_EQ(requests[0].header("User-Agent"), "Velmo-Launcher/2.1.4");
  EXPECT_EQ(requests[1].sni, "objects.githubusercontent.com");
}

TEST_F(HttpGet, UnknownAddressesAreRefusedBeforeAnythingIsSent) {
  // The first five each break one part of the rule: the host, the scheme, the repository, a known
  // name before the @ where it is mere user information, and a port other than the default.
  for (std::string url : {
           "https://evil.example/velmo-launcher/velmo/releases/latest",
           "http://api.github.com/repos/velmo-launcher/velmo/releases/latest",
           "https://api.github.com/repos/someone/else/releases/latest",
           "https://github.com@evil.example/velmo-launcher/velmo/releases/latest",
           "https://api.github.com:8443/repos/velmo-launcher/velmo/releases/latest",
           // Passes the text rules (any path on an asset host) but is no address curl reads.
           "https://objects.githubusercontent.com/a b",
       }) {
    auto r = http_get(client(), url);
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error().text(), "Refusing to connect to an unknown host: " + url);
  }
  // The error text alone could not show when the check ran; a count of zero over all six addresses
  // does.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(HttpGet, AnswerClassesCarryTheirMarkers) {
  // The flags are compared in both directions, so a marker too many fails a case just as a missing
  // one does.
  struct Case {
    int status;
    std::string shown;
    bool rate_limited, not_found, unreachable;
  };
  const std::string host = "api.github.com";
  // Refusals for now and server errors name the host first, while 404 and 418 start with the
  // address. 418 has all flags false: it is an error, but one without any of the three markers.
  for (const Case& c : std::vector<Case>{
           {403, host + " refuses requests for now: " + kLatest + " returned HTTP 403 Forbidden",
            true, false, false},
           {429, host + " refuses requests for now: " + kLatest +
                     " returned HTTP 429 Too Many Requests", true, false, false},
           {404, kLatest + " returned HTTP 404 Not Found", false, true, false},
           {500, host + " cannot be reached: " + kLatest + " returned HTTP 500 Internal Server Error",
            false, false, true},
           {503, host + " cannot be reached: " + kLatest + " returned HTTP 503 Service Unavailable",
            false, false, true},
           {418, kLatest + " returned HTTP 418 I'm a teapot", false, false, false},
       }) {
    // The same path is registered again on each pass and the newest reply has to win; otherwise
    // the 429 case would still be answered with 403.
    server.on("/repos/velmo-launcher/velmo/releases/latest", Reply::status_only(c.status));
    auto r = http_get(client(), kLatest);
    ASSERT_FALSE(r) << c.status;
    EXPECT_EQ(r.error().text(), c.shown);
    EXPECT_EQ(r.error().find<RateLimited>() != nullptr, c.rate_limited) << c.status;
    EXPECT_EQ(r.error().find<NotFound>() != nullptr, c.not_found) << c.status;
    EXPECT_EQ(r.error().find<Unreachable>() != nullptr, c.unreachable) << c.status;
  }
}

TEST_F(HttpGet, ABuildWithoutAReleaseSourceRefusesBeforeAnyRequest) {
  // A good reply is waiting, so a request that slipped through would succeed and be noticed.
  server.on("/repos/velmo-launcher/velmo/releases/latest", Reply::text(R"({"tag_name":"v9"})"));
  // Only the repository is taken out of the copy. The mirror prefix stays, and the mirror address
  // is refused all the same in the loop below.
  ReleaseHosts unset = test::kTestReleaseHosts;
  unset.repository = kNotSet;
  const std::string refusal =
      "This build has no release source set, so it cannot check for or download launcher updates.";
  // Here making the client already fails. make_http_client accepts the same table further down,
  // and the refusal then comes from http_get.
  auto release_client = make_release_client(15s, 20s, unset);
  ASSERT_FALSE(release_client);
  EXPECT_EQ(release_client.error().text(), refusal);
  // Any client whose table leaves the source unset, whatever address it is asked for.
  auto plain = make_http_client({.release_hosts = unset});
  ASSERT_TRUE(plain);
  for (const std::string& url : {kLatest, kMirror}) {
    auto r = http_get(*plain, url);
    ASSERT_FALSE(r) << url;
    EXPECT_EQ(r.error().text(), refusal) << url;
  }
  auto download = release_download(kDownload, 1s, unset);
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error().text(), refusal);
  // And the launcher's own table, unless this build was given a source.
  if (!is_set(kReleaseHosts.repository)) {
    auto own = make_release_client(15s, 20s);
    ASSERT_FALSE(own);
    EXPECT_EQ(own.error().text(), refusal);
  }
  EXPECT_EQ(server.request_count(), 0u);
}

TEST(HttpGetTransport, AClosedPortIsUnreachable) {
  // The entry has curl's connect-to form, host:port:new host:new port, so a request for the API
  // host on 443 ends at a loopback port where nothing listens.
  test::ScopedHttpSeam seam(HttpTestSeam{
      .connect_to = {fmt::format("api.github.com:443:127.0.0.1:{}", test::closed_loopback_port())}});
  auto c = make_release_client(15s, 20s, test::kTestReleaseHosts);
  ASSERT_TRUE(c);
  auto r = http_get(*c, kLatest);
  ASSERT_FALSE(r);
  // Only the beginning is compared; the transport's own reason follows it and is left open.
  EXPECT_TRUE(r.error().text().starts_with("Connecting to " + kLatest +
                                           ": api.github.com cannot be reached: "))
      << r.error().text();
  EXPECT_NE(r.error().find<Unreachable>(), nullptr);
}

TEST(HttpGetTransport, AServerWithoutATrustedCertificateForTheHostIsUnreachable) {
  TlsServer stranger;
  // Without the extra CA file the client has no ground to accept this server's certificate. The
  // rest of the seam stays as the server gave it.
  HttpTestSeam untrusted = stranger.seam();
  untrusted.extra_ca_file.clear();
  // Here the CA file stays and the name is what fails: the certificate is made out to another
  // host, and connect_to brings the API host's requests to it.
  TlsServer other_name({"other.velmo.test"});
  HttpTestSeam wrong_name = other_name.seam();
  wrong_name.connect_to = {fmt::format("api.github.com:443:127.0.0.1:{}", other_name.port())};

  for (const HttpTestSeam& s : {untrusted, wrong_name}) {
    // Lives for one pass of the loop, so it is gone before the next pass installs its own.
    test::ScopedHttpSeam seam(s);
    auto c = make_release_client(15s, 20s, test::kTestReleaseHosts);
    ASSERT_TRUE(c);
    auto r = http_get(*c, kLatest);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find<Unreachable>(), nullptr) << r.error().text();
  }
  // The handshake fails before a request line is sent, so neither server has one to count.
  EXPECT_EQ(stranger.request_count() + other_name.request_count(), 0u);
}

// ---- Redirects, each hop checked before it is followed.

std::string hop(int i) {
  // Each hop is a release download of the repository, which the allow-list accepts, so only the
  // number of redirects can stop the chain.
  return fmt::format("https://github.com/velmo-launcher/velmo/releases/download/v2.1.5/hop{}", i);
}

TEST_F(HttpGet, FiveRedirectsAreFollowedAndASixthIsRefused) {
  // Hops 0 to 5 redirect to the one after them. The next statement replaces hop 5 with a final
  // answer, which leaves exactly five redirects.
  for (int i = 0; i < 6; ++i) server.on(hop(i).substr(8), Reply::redirect(hop(i + 1)));
  server.on(hop(5).substr(8), Reply::text("arrived"));
  auto five = http_get(client(), hop(0));
  ASSERT_TRUE(five) << five.error().text();
  EXPECT_EQ(read_all(*five), "arrived");
  // The first address and five redirect targets.
  EXPECT_EQ(server.request_count(), 6u);

  // With hop 5 redirecting again, hop 6 could only be reached by a sixth redirect.
  server.on(hop(5).substr(8), Reply::redirect(hop(6)));
  server.on(hop(6).substr(8), Reply::text("too far"));
  auto six = http_get(client(), hop(0));
  ASSERT_FALSE(six);
  EXPECT_EQ(six.error().text(), "Connecting to " + hop(0) + ": too many redirects (more than 5)");
  // A refusal by policy says nothing about whether the host is up, so it does not carry the
  // Unreachable marker.
  EXPECT_EQ(six.error().find<Unreachable>(), nullptr);
  EXPECT_EQ(server.request_count(), 12u);  // the sixth target is never asked
}

TEST_F(HttpGet, RedirectsOutsideTheAllowListAreRefused) {
  struct Case {
    // The last member is the absolute address named in the error; it differs from the location
    // only where that is relative.
    std::string from, location, refused;
  };
  // The two mirror cases point at addresses that a download begun at the repository may reach.
  // Where a request started decides where it may go.
  for (const Case& c : std::vector<Case>{
           {kDownload, "https://evil.example/velmo-win64.zip", "https://evil.example/velmo-win64.zip"},
           {kDownload, "http://objects.githubusercontent.com/x", "http://objects.githubusercontent.com/x"},
           {kMirror, kDownload, kDownload},
           {kMirror, "https://objects.githubusercontent.com/x", "https://objects.githubusercontent.com/x"},
           // A relative Location is read against the address that gave it.
           {kDownload, "/someone/else/releases/download/v1/x",
            "https://github.com/someone/else/releases/download/v1/x"},
       }) {
    server.on(c.from.substr(8), Reply::redirect(c.location));
    std::size_t before = server.request_count();
    auto r = http_get(client(), c.from);
    ASSERT_FALSE(r) << c.location;
    EXPECT_EQ(r.error().text(),
              "Connecting to " + c.from + ": Refusing a redirect to an unknown host: " + c.refused);
    EXPECT_EQ(r.error().find<Unreachable>(), nullptr);
    // The one request more is the one that was answered with the redirect; the refused target is
    // not asked.
    EXPECT_EQ(server.request_count(), before + 1);
  }
}

TEST(HttpGetRedirects, EveryHopIsHeldToTheAllowListWhateverTheClient) {
  std::vector<std::string> hosts = test::release_host_names();
  // The server lists the foreign host among its names and has a reply for it, so it is the
  // redirect policy that must stop the client and not a failed handshake or a missing page.
  hosts.push_back("cdn.velmo.test");
  TlsServer server(hosts);
  test::ScopedHttpSeam seam(server.seam());
  server.on(kDownload.substr(8), Reply::redirect("https://cdn.velmo.test/velmo-win64.zip"));
  server.on("cdn.velmo.test/velmo-win64.zip", Reply::text("not ours"));
  // This client does not come from make_release_client, yet the same check has to hold for it.
  auto content = make_http_client(
      {.user_agent = "Velmo-Launcher/2.1.4", .release_hosts = test::kTestReleaseHosts});
  ASSERT_TRUE(content);
  auto r = http_get(*content, kDownload);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "Connecting to " + kDownload +
                                  ": Refusing a redirect to an unknown host: "
                                  "https://cdn.velmo.test/velmo-win64.zip");
  EXPECT_EQ(server.request_count(), 1u);
}

TEST_F(HttpGet, ReleaseDownloadsFollowTheirWayToTheAssetHost) {
  // This chain crosses both asset hosts with two redirects. The query belongs to the key under
  // which the next reply is registered.
  server.on(kDownload.substr(8), Reply::redirect("https://objects.githubusercontent.com/a?sig=1"));
  server.on("objects.githubusercontent.com/a?sig=1",
            Reply::redirect("https://release-assets.githubusercontent.com/b", 307));
  server.on("release-assets.githubusercontent.com/b", Reply::text("zip"));
  // The two dots climb out of the v2.1.5 folder, so the target is the v2.1.6 folder beside it,
  // still under the mirror's prefix.
  server.on(kMirror.substr(8), Reply::redirect("../v2.1.6/velmo-win64.zip", 301));
  server.on("dl.velmo-launcher.org/launcher/velmo/releases/download/v2.1.6/velmo-win64.zip",
            Reply::text("mirror zip"));

  auto r = http_get(client(), kDownload);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(read_all(*r), "zip");
  auto m = http_get(client(), kMirror);
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(read_all(*m), "mirror zip");
  // Three requests for the first chain and two for the second, so indexes 2 and 4 are where each
  // one arrived.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[2].sni, "release-assets.githubusercontent.com");
  EXPECT_EQ(requests[4].line,
            "GET /launcher/velmo/releases/download/v2.1.6/velmo-win64.zip HTTP/1.1");
}

// ---- The request time-out: a limit on silence, not on the length of the download.

TEST_F(HttpGet, ASilentServerTimesOutButASlowSteadyOneDoesNot) {
  Reply silent;
  silent.stall_before_head = true;
  server.on("/velmo-launcher/velmo/releases/latest", silent);
  // The wait for the head counts as silence too, so http_get itself fails and puts the address and
  // host before the reason.
  auto r = http_get(client(300ms), "https://github.com/velmo-launcher/velmo/releases/latest");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "Connecting to https://github.com/velmo-launcher/velmo/releases/latest: github.com "
            "cannot be reached: no data received for 0.3 s");

  Reply stops = Reply::text("first");
  // 100 bytes are announced and 5 are sent, so the client knows the body is not over when the
  // server falls silent.
  stops.content_length = 100;
  stops.ending = Reply::Ending::stall;
  server.on("/velmo-launcher/velmo/releases/latest/stops", stops);
  // The head must come inside the window even on a loaded machine; only the stall after it counts.
  auto body = http_get(client(1500ms), "https://github.com/velmo-launcher/velmo/releases/latest/stops");
  ASSERT_TRUE(body) << body.error().text();
  std::byte buf[100];
  // A read returns what has arrived and does not wait to fill the buffer, hence 5 bytes of a
  // possible 100.
  auto first = body->read(buf);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 5u);
  auto next = body->read(buf);
  ASSERT_FALSE(next);
  // An error in the middle of the body is the bare reason, without the address that http_get puts
  // before its own.
  EXPECT_EQ(next.error().text(), "no data received for 1.5 s");

  // Sixty pieces 40 ms apart: 2.4 s in all, more than two windows, yet each gap far inside one
  // window (and the handshake too), so that a busy machine's late wake-ups never look like silence.
  server.on("/velmo-launcher/velmo/releases/latest/slow", Reply::paced("0123456789", 60, 40ms));
  auto slow = http_get(client(1000ms), "https://github.com/velmo-launcher/velmo/releases/latest/slow");
  ASSERT_TRUE(slow) << slow.error().text();
  EXPECT_EQ(read_all(*slow).size(), 600u);
}

TEST_F(HttpGet, ATricklingServerIsCutOffAtTheWholeRequestsLimit) {
  // Never silent for long, so only the limit on the whole request can end it.
  server.on("/velmo-launcher/velmo/releases/latest/trickle", Reply::paced("x", 400, 20ms));
  // Left alone, 400 pieces 20 ms apart take about 8 s. The fourth argument allows 1.5 s for
  // everything, while each gap stays far below the 20 s silence limit.
  auto c = make_release_client(15s, 20s, test::kTestReleaseHosts, 1500ms);
  ASSERT_TRUE(c);
  auto body = http_get(*c, "https://github.com/velmo-launcher/velmo/releases/latest/trickle");
  std::string why;
  // The limit may run out inside http_get or during a later read. The message is taken from
  // whichever failed, and only its end is compared because what stands before it can differ.
  if (!body) {
    why = body.error().text();
  } else {
    std::byte buf[64];
    for (;;) {
      auto n = body->read(buf);
      if (!n) {
        why = n.error().text();
        break;
      }
      // A count of 0 would mean the body reached its regular end, so the limit had not acted.
      ASSERT_NE(*n, 0u) << "the whole trickle was read";
    }
  }
  EXPECT_TRUE(why.ends_with("the answer did not arrive in full within 1.5 s")) << why;
  // Without the fourth argument the whole request gets 30 s.
  EXPECT_EQ(make_release_client(15s, 20s, test::kTestReleaseHosts)->settings().total_timeout, 30s);
}

TEST_F(HttpGet, APerRequestTimeOutTakesThePlaceOfTheClients) {
  Reply late = Reply::text("late");
  // The delay of 600 ms lies between the two limits in both calls. 300 ms from the client would
  // fail where the request's 2 s succeed, and the client's 20 s would succeed where the request's
  // 200 ms fail.
  late.head_delay = 600ms;
  server.on("/repos/velmo-launcher/velmo/releases/latest", late);
  auto patient = http_get(client(300ms), kLatest, 2s);
  ASSERT_TRUE(patient) << patient.error().text();
  auto hasty = http_get(client(20s), kLatest, 200ms);
  ASSERT_FALSE(hasty);
  EXPECT_TRUE(hasty.error().text().ends_with("no data received for 0.2 s")) << hasty.error().text();
}

}  // namespace
}  // namespace velmo
