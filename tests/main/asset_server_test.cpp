/*
 * Checks how a request path becomes an embedded file and an answer: path fallbacks, the policy
 * sent with HTML, byte ranges, which addresses count as the application's own, and content types.
 * The functions are called directly, with an AppContext filled by hand or by build_app_context, so
 * no window has to exist. Tables of cases carry most of the rules, and the failing path, range or
 * address is printed to tell the rows apart.
 */
#include "main/asset_server.hpp"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "main/content_type.hpp"

namespace velmo {
namespace {

// The two extra pages exist for the two ways a bare name can resolve: "/about" by adding ".html",
// "/docs" by adding "/index.html". The script is the one asset here that is not HTML.
const EmbeddedAsset kAssets[] = {
    {"/index.html", "<div id=app></div>", "text/html"},
    {"/about.html", "about", "text/html"},
    {"/docs/index.html", "docs", "text/html"},
    {"/assets/index-AbCd1234.js", "export {}", "text/javascript"},
};

// A path that matches nothing gets the index page rather than a failure, and that holds for a
// missing script as well: its request is answered with HTML.
TEST(AssetServer, KnownPathsAndTheirFallbacks) {
  struct Case {
    const char* path;
    const char* served;
  };
  const Case cases[] = {
      {"/index.html", "/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/settings", "/index.html"},  // any route of the single page
      {"/assets/missing-00000000.js", "/index.html"},
      {"/assets/index-AbCd1234.js", "/assets/index-AbCd1234.js"},
      {"/assets/index-AbCd1234.js/", "/assets/index-AbCd1234.js"},  // one trailing "/" dropped
      {"/about", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
  };
  for (const auto& c : cases) {
    const EmbeddedAsset* a = find_asset(kAssets, c.path);
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(a, nullptr) << c.path;
    EXPECT_EQ(a->path, c.served) << c.path;
  }
  // Without "/index.html" among the assets the last fallback has nothing to offer, so a caller
  // must be ready for null.
  const EmbeddedAsset no_page[] = {{"/a.js", "", "text/javascript"}};
  EXPECT_EQ(find_asset(no_page, "/b"), nullptr);
}

TEST(AssetServer, HtmlCarriesThePolicyWithScriptSourcesAndNothingElseDoes) {
  AppContext ctx;
  // There is no script-src here, so the answer must gain one at the end: 'self' first, then the
  // hash sources.
  ctx.content_security_policy = "default-src 'self'; style-src 'self' 'unsafe-inline'";
  ctx.script_hash_sources = {"'sha256-AAAA'"};
  ctx.assets = kAssets;
  // "/settings" is no asset, so this also shows that a page reached by fallback carries the
  // policy.
  auto page = serve_asset(ctx, "/settings");
  ASSERT_TRUE(page.content_security_policy.has_value());
  EXPECT_EQ(*page.content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-AAAA'");
  EXPECT_FALSE(serve_asset(ctx, "/assets/index-AbCd1234.js").content_security_policy.has_value());

  // A configured script-src keeps its sources and gets 'self' once.
  EXPECT_EQ(page_policy("script-src 'self' blob:;  img-src data: ;", {}),
            "script-src 'self' blob:; img-src data:");
  // When 'self' is missing it goes after the configured sources. The case above also shows that
  // extra spaces and an empty last directive are dropped.
  EXPECT_EQ(page_policy("script-src blob:", {}), "script-src blob: 'self'");
}

TEST(AssetServer, TheApplicationsPolicyIsDeliveredWordForWordWithTheBundlesHash) {
  const EmbeddedAsset assets[] = {
      {"/index.html", "<div id=app></div>", "text/html"},
      {"/assets/index-AbCd1234.js", "export {}", "text/javascript", "'sha256-BUNDLE='"},
      {"/assets/index-AbCd1234.css", "body{}", "text/css"},
  };
  // The script's fourth field is its hash, which ends up in script-src. The style sheet has none
  // and adds nothing.
  AppContext ctx = build_app_context(assets);
  EXPECT_EQ(serve_asset(ctx, "/").content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; "
            "connect-src 'self' ipc: http://ipc.localhost; media-src 'self' blob:; "
            "script-src 'self' 'sha256-BUNDLE='");
  ASSERT_FALSE(ctx.windows.empty());
  EXPECT_EQ(ctx.windows.front().label, "main");
}

// The body's digits equal their offsets, so "234" is visibly bytes 2 to 4. A well-formed range
// that holds no byte of the file gives 416, while a reversed, multiple or unreadable one is
// ignored and gives 200 with everything.
TEST(AssetServer, AByteRangeIsAnsweredAsThePartAskedFor) {
  const EmbeddedAsset assets[] = {
      {"/index.html", "<div id=app></div>", "text/html"},
      {"/assets/loop.webm", "0123456789", "video/webm"},
  };
  AppContext ctx;
  ctx.assets = assets;
  struct Case {
    const char* range;
    int status;
    const char* body;
    const char* content_range;  // "" when the answer has none
  };
  const Case cases[] = {
      {"", 200, "0123456789", ""},
      {"bytes=0-", 206, "0123456789", "bytes 0-9/10"},  // WebKit's first media request
      {"bytes=2-4", 206, "234", "bytes 2-4/10"},
      {"bytes=7-100", 206, "789", "bytes 7-9/10"},  // the end is cut to the file
      {"bytes=-3", 206, "789", "bytes 7-9/10"},
      {"bytes=-30", 206, "0123456789", "bytes 0-9/10"},
      {" bytes=9-9 ", 206, "9", "bytes 9-9/10"},
      {"bytes=10-", 416, "", "bytes */10"},
      {"bytes=-0", 416, "", "bytes */10"},
      // Forms that are not one plain range are answered with the whole file.
      {"bytes=4-2", 200, "0123456789", ""},
      {"bytes=0-1,4-5", 200, "0123456789", ""},
      {"items=0-1", 200, "0123456789", ""},
      {"bytes=a-", 200, "0123456789", ""},
      {"bytes=99999999999999999999999-", 200, "0123456789", ""},
      {"bytes=", 200, "0123456789", ""},
  };
  for (const auto& c : cases) {
    AssetResponse r = serve_asset(ctx, "/assets/loop.webm", c.range);
    EXPECT_EQ(r.status, c.status) << c.range;
    EXPECT_EQ(r.body, c.body) << c.range;
    // Looking up a header that was not sent yields an empty string, which is how "" in the table
    // stands for no Content-Range.
    std::map<std::string, std::string> headers(r.headers.begin(), r.headers.end());
    EXPECT_EQ(headers["Accept-Ranges"], "bytes") << c.range;
    // The length is that of the part sent, not of the file: 3 for "bytes=2-4" and 0 for a 416.
    EXPECT_EQ(headers["Content-Length"], std::to_string(std::string_view(c.body).size())) << c.range;
    EXPECT_EQ(headers["Content-Range"], c.content_range) << c.range;
  }
  // The page itself is always whole, with its policy.
  AssetResponse page = serve_asset(ctx, "/", "bytes=0-3");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<div id=app></div>");
  EXPECT_TRUE(page.content_security_policy.has_value());
}

TEST(AssetServer, OnlyTheApplicationsOwnPagesCount) {
  struct Case {
    const char* uri;
    bool ours;
  };
  const Case cases[] = {
      {"velmo://app/index.html", true},
      {"velmo://app/", true},
      {"velmo://app", true},
      {"VELMO://APP/x", true},
      {"velmo://app.example.com/", false},
      {"velmo://app@example.com/", false},
      {"velmo://app:8080/", false},
      {"velmo://other/", false},
      {"https://app/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_app_page(std::string_view(c.uri)), c.ours) << c.uri;
  // The cast selects the overload for C strings, where null means no page. The loop above wraps
  // its text to reach the other overload.
  EXPECT_FALSE(is_app_page(static_cast<const char*>(nullptr)));
}

// Bytes that hold zeros need an explicit length, or the string would end at the first one. The mp4
// literal is split because "\x20f" would be read as one longer hex escape. A dot in a directory
// name, as in "/a.b/c", is no extension.
TEST(ContentType, ContentDecidesBeforeTheExtension) {
  struct Case {
    const char* path;
    std::string bytes;
    const char* type;
  };
  const Case cases[] = {
      {"/assets/logo-12345678.png", std::string("\x89PNG\r\n\x1a\n....", 12), "image/png"},
      {"/assets/a.jpg", std::string("\x89PNG\r\n\x1a\n", 8), "image/png"},  // mislabelled
      {"/assets/beach.jpg", "\xFF\xD8\xFF\xE0", "image/jpeg"},
      {"/assets/font.woff2", "wOF2....", "font/woff2"},
      {"/assets/loop.mp4", std::string("\0\0\0\x20" "ftypisom", 12), "video/mp4"},
      {"/index.html", "<!doctype html>", "text/html"},
      {"/assets/index-AbCd1234.js", "export {}", "text/javascript"},
      {"/assets/INDEX.CSS", "body{}", "text/css"},
      {"/assets/logo.svg", "<svg/>", "image/svg+xml"},
      {"/LICENSE", "text", "application/octet-stream"},
      {"/a.b/c", "text", "application/octet-stream"},
      // Files too short for a magic number fall back to their extension.
      {"/empty.txt", "", "text/plain"},
      {"/assets/x.js", "1", "text/javascript"},
      {"/assets/riff.webp", "RIFF", "image/webp"},
      {"/assets/loop.webm", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81", "video/webm"},
      {"/assets/short.webm", "\x1A\x45", "video/webm"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path, c.bytes), c.type) << c.path;
}

}  // namespace
}  // namespace velmo
