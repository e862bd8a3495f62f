/*
 * Picks the embedded file for a request path and shapes the response around it: an HTML page goes
 * out whole with its security policy, anything else can be cut to one byte range. serve_asset
 * drives this, taking the file from find_asset and then either the policy from page_policy or the
 * range from parse_range. Bodies are views into the asset table, so nothing is copied and the
 * table must outlive each response. No state is kept between calls.
 */
#include "main/asset_server.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "main/text.hpp"

namespace velmo {
namespace {

const EmbeddedAsset* lookup(std::span<const EmbeddedAsset> assets, std::string_view key) {
  auto it = std::find_if(assets.begin(), assets.end(),
                         [&](const EmbeddedAsset& a) { return a.path == key; });
  return it != assets.end() ? &*it : nullptr;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::vector<std::string> split_words(std::string_view s) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

}  // namespace

const EmbeddedAsset* find_asset(std::span<const EmbeddedAsset> assets, std::string_view path) {
  // The key ends up with a leading slash and no trailing one: "settings/" becomes "/settings" and
  // is tried as "/settings", "/settings.html" and "/settings/index.html". Both "" and "/" end up
  // empty here and mean the start page.
  std::string key(path);
  if (!key.empty() && key.back() == '/') key.pop_back();
  if (!key.empty() && key.front() != '/') key.insert(key.begin(), '/');
  if (key.empty()) key = "/index.html";
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"}) {
    if (const auto* a = lookup(assets, candidate)) return a;
  }
  return lookup(assets, "/index.html");
}

std::string page_policy(std::string_view configured, std::span<const std::string> script_hashes) {
  std::vector<std::vector<std::string>> directives;  // each: name, then its sources
  size_t start = 0;
  while (start <= configured.size()) {
    size_t end = configured.find(';', start);
    if (end == std::string_view::npos) end = configured.size();
    auto words = split_words(trim(configured.substr(start, end - start)));
    // Empty pieces, as after a trailing ';', are dropped: the search below calls front() on the
    // directives it passes.
    if (!words.empty()) directives.push_back(std::move(words));
    start = end + 1;
  }
  auto script = std::find_if(directives.begin(), directives.end(),
                             [](const auto& d) { return d.front() == "script-src"; });
  if (script == directives.end()) {
    directives.push_back({"script-src"});
    // push_back may have moved the storage, so the iterator is taken anew.
    script = directives.end() - 1;
  }
  // Once script-src exists, default-src no longer covers scripts, so 'self' has to be named here
  // too.
  if (std::find(script->begin() + 1, script->end(), "'self'") == script->end()) {
    script->push_back("'self'");
  }
  for (const auto& hash : script_hashes) script->push_back(hash);

  std::string out;
  for (const auto& d : directives) {
    if (!out.empty()) out += "; ";
    for (size_t i = 0; i < d.size(); ++i) {
      if (i) out += ' ';
      out += d[i];
    }
  }
  return out;
}

RangeRequest parse_range(std::string_view header, std::size_t size) {
  header = trim(header);
  constexpr std::string_view unit = "bytes=";
  if (!header.starts_with(unit)) return {};
  std::string_view spec = trim(header.substr(unit.size()));
  if (spec.find(',') != std::string_view::npos) return {};
  const auto dash = spec.find('-');
  if (dash == std::string_view::npos) return {};
  // A number of digits only, or nothing when empty or out of range.
  auto number = [](std::string_view s) -> std::optional<std::size_t> {
    s = trim(s);
    if (s.empty()) return std::nullopt;
    std::size_t n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      // Stops before n * 10 + 9 could wrap; a number that large makes the header count as
      // malformed, so the whole file is sent.
      if (n > (SIZE_MAX - 9) / 10) return std::nullopt;
      n = n * 10 + static_cast<std::size_t>(c - '0');
    }
    return n;
  };
  const std::string_view from = trim(spec.substr(0, dash)), to = trim(spec.substr(dash + 1));
  if (from.empty()) {
    // The last N bytes.
    auto suffix = number(to);
    if (!suffix) return {};
    if (*suffix == 0 || size == 0) return {RangeKind::unsatisfiable, {}};
    // A suffix longer than the file is cut to it: "bytes=-500" on 300 bytes gives 0 to 299. A size
    // of zero was answered above, so size - 1 cannot wrap.
    return {RangeKind::part, {size - std::min(*suffix, size), size - 1}};
  }
  auto first = number(from);
  if (!first) return {};
  std::size_t last = size == 0 ? 0 : size - 1;
  if (!to.empty()) {
    auto end = number(to);
    // Compared before the end is clamped: on 1000 bytes, "1200-1500" must reach the check below
    // and be unsatisfiable, whereas after clamping to 999 it would look reversed and get the whole
    // file.
    if (!end || *end < *first) return {};
    last = std::min(*end, last);
  }
  if (*first >= size) return {RangeKind::unsatisfiable, {}};
  return {RangeKind::part, {*first, last}};
}

AssetResponse serve_asset(const AppContext& ctx, std::string_view path, std::string_view range) {
  AssetResponse r;
  r.asset = find_asset(ctx.assets, path);
  if (r.asset == nullptr) return r;
  const std::string_view bytes = r.asset->bytes;
  r.body = bytes;
  // HTML returns before the range is looked at, so a page goes out whole with status 200 and
  // without the headers added below.
  if (r.asset->content_type == "text/html") {
    r.content_security_policy = page_policy(ctx.content_security_policy, ctx.script_hash_sources);
    return r;
  }
  r.headers.emplace_back("Accept-Ranges", "bytes");
  const RangeRequest asked = parse_range(range, bytes.size());
  if (asked.kind == RangeKind::unsatisfiable) {
    r.status = 416;
    r.body = {};
    r.headers.emplace_back("Content-Range", fmt::format("bytes */{}", bytes.size()));
  } else if (asked.kind == RangeKind::part) {
    r.status = 206;
    r.body = bytes.substr(asked.range.first, asked.range.last - asked.range.first + 1);
    r.headers.emplace_back("Content-Range", fmt::format("bytes {}-{}/{}", asked.range.first,
                                                        asked.range.last, bytes.size()));
  }
  r.headers.emplace_back("Content-Length", std::to_string(r.body.size()));
  return r;
}

bool is_app_page(std::string_view uri) {
  constexpr std::string_view origin = "velmo://app";
  if (!equals_ignore_ascii_case(uri.substr(0, origin.size()), origin)) return false;
  // The origin must end here: "velmo://app.example/" or "velmo://app@host/" are other hosts.
  return uri.size() == origin.size() || uri[origin.size()] == '/';
}

}  // namespace velmo
