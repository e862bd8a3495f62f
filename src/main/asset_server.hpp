// Answers the page's requests under the application's own origin from the embedded files.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/app_context.hpp"

namespace velmo {

// The file for a request path. Unknown paths fall back to the single page, so a reload on any
// route shows the application; nothing only when the table has no index.html at all.
const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path);

// The policy delivered with an HTML page: the configured directives, and script-src holding
// 'self' and the bundle's hash sources.
std::string page_policy(std::string_view configured, std::span<const std::string> script_hashes);

// The part of a file a `Range` header asks for. WebKit's media loader reads a video by ranges
// and plays nothing from a scheme that ignores them. One range of bytes is honoured; anything
// else (no header, another unit, several ranges, a malformed header) is the whole file, as a
// server may answer; a range that starts past the end cannot be served.
struct ByteRange {
  std::size_t first = 0;
  std::size_t last = 0;  // inclusive
};
enum class RangeKind { whole, part, unsatisfiable };
struct RangeRequest {
  RangeKind kind = RangeKind::whole;
  ByteRange range;
};
RangeRequest parse_range(std::string_view header, std::size_t size);

struct AssetResponse {
  const EmbeddedAsset* asset = nullptr;
  int status = 200;  // 200, 206 for a part, 416 for a range past the end
  std::string_view body;  // the bytes to send: the whole file or the part asked for
  std::optional<std::string> content_security_policy;  // set for HTML only
  std::vector<std::pair<std::string, std::string>> headers;  // besides Content-Type
};

// `range` is the request's Range header, empty when it has none.
AssetResponse serve_asset(const AppContext& ctx, std::string_view path, std::string_view range = {});

// Whether an address is one of the application's own pages (`velmo://app/…`): only those may
// load in the window and call the launcher.
bool is_app_page(std::string_view uri);
inline bool is_app_page(const char* uri) { return uri != nullptr && is_app_page(std::string_view(uri)); }

}  // namespace velmo
