// The media type of a front-end file: from its first bytes where they name the kind, otherwise
// from its extension. Header-only so that the build's embedding tool decides it the same way.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

namespace velmo {

inline std::string_view sniffed_content_type(std::string_view bytes) {
  auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
  // A file shorter than the magic's place is simply not of that kind (substr would throw).
  auto has_at = [&](std::size_t pos, std::string_view magic) {
    return bytes.size() >= pos + magic.size() && bytes.substr(pos, magic.size()) == magic;
  };
  if (starts(std::string_view("\x89PNG\r\n\x1a\n", 8))) return "image/png";
  if (starts("\xFF\xD8\xFF")) return "image/jpeg";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("wOF2")) return "font/woff2";
  if (starts("wOFF")) return "font/woff";
  if (starts("RIFF") && has_at(8, "WEBP")) return "image/webp";
  if (has_at(4, "ftyp")) return "video/mp4";
  if (starts("\x1A\x45\xDF\xA3")) return "video/webm";  // EBML, as WebM writes it
  if (starts(std::string_view("\0asm", 4))) return "application/wasm";
  return {};
}

inline std::string_view content_type_for(std::string_view path, std::string_view bytes) {
  if (auto sniffed = sniffed_content_type(bytes); !sniffed.empty()) return sniffed;
  auto dot = path.rfind('.');
  auto slash = path.rfind('/');
  std::string ext;
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    for (char c : path.substr(dot + 1)) ext += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> by_extension{{
      {"html", "text/html"},        {"htm", "text/html"},
      {"js", "text/javascript"},    {"mjs", "text/javascript"},
      {"css", "text/css"},          {"svg", "image/svg+xml"},
      {"json", "application/json"}, {"woff2", "font/woff2"},
      {"woff", "font/woff"},        {"png", "image/png"},
      {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},
      {"mp4", "video/mp4"},         {"webp", "image/webp"},
      {"ico", "image/x-icon"},      {"txt", "text/plain"},
      {"wasm", "application/wasm"},  {"webm", "video/webm"},
  }};
  auto it = std::find_if(by_extension.begin(), by_extension.end(),
                         [&](const auto& row) { return row.first == ext; });
  return it != by_extension.end() ? it->second : "application/octet-stream";
}

}  // namespace velmo
