// Answers the page's requests under the application's own origin from the embedded files.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "main/app_context.hpp"

namespace velmo {

// The file for a request path. Unknown paths fall back to the single page, so a reload on any
// route shows the application; nothing only when the table has no index.html at all.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path);

// The policy delivered with an HTML page: the configured directives, and script-src holding
// 'self' and the bundle's hash sources.
std::string page_policy(std::string_view configured, std::span<const std::string> script_hashes);

struct AssetResponse {
  const EmbeddedAsset* asset = nullptr;
  std::optional<std::string> content_security_policy;  // set for HTML only
};

AssetResponse serve_asset(const AppContext& ctx, std::string_view path);

// Whether an address is one of the application's own pages (`velmo://app/…`): only those may
// load in the window and call the launcher.
bool is_app_page(std::string_view uri);
inline bool is_app_page(const char* uri) { return uri != nullptr && is_app_page(std::string_view(uri)); }

}  // namespace velmo
