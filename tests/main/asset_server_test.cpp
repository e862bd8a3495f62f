#include "main/asset_server.hpp"

#include <gtest/gtest.h>

#include "main/content_type.hpp"

namespace velmo {
namespace {

const EmbeddedAsset kAssets[] = {
    {"/index.html", "<div id=app></div>", "text/html"},
    {"/about.html", "about", "text/html"},
    {"/docs/index.html", "docs", "text/html"},
    {"/assets/index-AbCd1234.js", "export {}", "text/javascript"},
};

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
    ASSERT_NE(a, nullptr) << c.path;
    EXPECT_EQ(a->path, c.served) << c.path;
  }
  const EmbeddedAsset no_page[] = {{"/a.js", "", "text/javascript"}};
  EXPECT_EQ(find_asset(no_page, "/b"), nullptr);
}

TEST(AssetServer, HtmlCarriesThePolicyWithScriptSourcesAndNothingElseDoes) {
  AppContext ctx;
  ctx.content_security_policy = "default-src 'self'; style-src 'self' 'unsafe-inline'";
  ctx.script_hash_sources = {"'sha256-AAAA'"};
  ctx.assets = kAssets;
  auto page = serve_asset(ctx, "/settings");
  ASSERT_TRUE(page.content_security_policy.has_value());
  EXPECT_EQ(*page.content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; script-src 'self' 'sha256-AAAA'");
  EXPECT_FALSE(serve_asset(ctx, "/assets/index-AbCd1234.js").content_security_policy.has_value());

  // A configured script-src keeps its sources and gets 'self' once.
  EXPECT_EQ(page_policy("script-src 'self' blob:;  img-src data: ;", {}),
            "script-src 'self' blob:; img-src data:");
  EXPECT_EQ(page_policy("script-src blob:", {}), "script-src blob: 'self'");
}

TEST(AssetServer, TheApplicationsPolicyIsDeliveredWordForWordWithTheBundlesHash) {
  const EmbeddedAsset assets[] = {
      {"/index.html", "<div id=app></div>", "text/html"},
      {"/assets/index-AbCd1234.js", "export {}", "text/javascript", "'sha256-BUNDLE='"},
      {"/assets/index-AbCd1234.css", "body{}", "text/css"},
  };
  AppContext ctx = build_app_context(assets);
  EXPECT_EQ(serve_asset(ctx, "/").content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; "
            "connect-src ipc: http://ipc.localhost; script-src 'self' 'sha256-BUNDLE='");
  ASSERT_FALSE(ctx.windows.empty());
  EXPECT_EQ(ctx.windows.front().label, "main");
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
  EXPECT_FALSE(is_app_page(static_cast<const char*>(nullptr)));
}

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
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.path, c.bytes), c.type) << c.path;
}

}  // namespace
}  // namespace velmo
