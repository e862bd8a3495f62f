#include "platform/https.hpp"

#include <string>

#include <gtest/gtest.h>

#include "support/loopback_socket.hpp"

namespace velmo::platform {
namespace {

// Both clients read a redirect's Location alike, so the allow-list sees the same next address.
TEST(HttpsUrl, RedirectLocationsResolveAgainstTheAddressAsEitherClientReadsThem) {
  struct Case {
    const char* location;
    const char* resolved;
  };
  const Case cases[] = {
      {"https://objects.example.com/a/b?x=1", "https://objects.example.com/a/b?x=1"},
      {"//mirror.example.com/r/v1.zip", "https://mirror.example.com/r/v1.zip"},
      {"/other/file.zip", "https://api.example.com/other/file.zip"},
      {"next.zip", "https://api.example.com/repos/o/releases/next.zip"},
      {"../assets/1", "https://api.example.com/repos/o/assets/1"},
      {"./a/../b", "https://api.example.com/repos/o/releases/b"},
      {"?page=2", "https://api.example.com/repos/o/releases/latest?page=2"},
  };
  std::string why;
  auto base = parse_https_url("https://api.example.com/repos/o/releases/latest?q=1", why);
  ASSERT_TRUE(base) << why;
  for (const auto& c : cases) {
    auto url = resolve_https_url(*base, c.location, why);
    ASSERT_TRUE(url) << c.location << ": " << why;
    EXPECT_EQ(url->text, c.resolved) << c.location;
    EXPECT_TRUE(url->is_https()) << c.location;
  }
}

TEST(HttpsUrl, PartsThatDecideWhereTheClientConnectsAreReported) {
  std::string why;
  auto plain = parse_https_url("https://github.com/o/r/releases", why);
  ASSERT_TRUE(plain) << why;
  EXPECT_EQ(plain->host, "github.com");
  EXPECT_FALSE(plain->has_user || plain->has_password || plain->has_port);

  auto tricked = parse_https_url("https://user:secret@github.com:8443/o", why);
  ASSERT_TRUE(tricked) << why;
  EXPECT_EQ(tricked->host, "github.com");
  EXPECT_TRUE(tricked->has_user);
  EXPECT_TRUE(tricked->has_password);
  EXPECT_TRUE(tricked->has_port);

  auto http = parse_https_url("http://github.com/o", why);
  ASSERT_TRUE(http) << why;
  EXPECT_FALSE(http->is_https());

  EXPECT_FALSE(parse_https_url("no address at all", why));
  EXPECT_FALSE(why.empty());
}

TEST(HttpsExchange, AServerThatIsNotThereIsAnErrorInTheClientsWords) {
  std::uint16_t port = test::net::free_loopback_port();
  ASSERT_NE(port, 0);
  std::string why;
  HttpsRequest request;
  request.url = *parse_https_url("https://updates.velmo.test/latest", why);
  request.user_agent = "Velmo test";
  request.connect_timeout = std::chrono::seconds(5);
  request.wait_timeout = std::chrono::seconds(5);
  request.test_route = HttpsTestRoute{{}, {"updates.velmo.test:443:127.0.0.1:" + std::to_string(port)}};
  HttpsError error;
  auto exchange = start_https_get(request, nullptr, error);
  if (exchange) error = exchange->wait_for_head();
  EXPECT_TRUE(error);
  EXPECT_FALSE(error.message.empty());
}

TEST(HttpsExchange, ACancelledExchangeSaysItWasStopped) {
  std::string why;
  HttpsRequest request;
  request.url = *parse_https_url("https://updates.velmo.test/latest", why);
  HttpsCancel cancel;
  cancel.trigger();
  HttpsError error;
  auto exchange = start_https_get(request, &cancel, error);
  ASSERT_TRUE(exchange) << error.message;
  EXPECT_EQ(exchange->wait_for_head().message, kHttpsStopped);
}

}  // namespace
}  // namespace velmo::platform
