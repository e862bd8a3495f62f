// The fixed description of the application that the window shell runs with: identity, the
// window `main`, the page's security policy and the front-end files built into the executable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// One file of the front end, keyed by its URL path ("/index.html", "/assets/index-AbCd1234.js").
struct EmbeddedAsset {
  std::string_view path;
  std::string_view bytes;
  std::string_view content_type;
  // For a script: its hash source for script-src ('sha256-' and the Base64 of its SHA-256),
  // computed by the build over these very bytes. Empty for everything else.
  std::string_view script_hash_source = {};
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

struct WindowDef {
  std::string label;
  std::string title;
  std::string page;  // the start page among the embedded assets
  int width = 0, height = 0;  // logical pixels, before the fit to the monitor
  int min_width = 0, min_height = 0;
  bool centered = true;
  bool resizable = true;
  bool decorations = true;  // off: the front end draws its own title bar
  Rgb background;           // shown until the page paints
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::vector<WindowDef> windows;  // the first entry is the main window
  // Delivered as a response header with every HTML page, never written into the page.
  std::string content_security_policy;
  // Hash sources ('sha256-…') of the embedded scripts, added to script-src beside 'self'.
  std::vector<std::string> script_hash_sources;
  std::span<const EmbeddedAsset> assets;
};

// The table the build generates from ui/dist (generated/embedded_assets.cpp, part of the
// window shell's library).
std::span<const EmbeddedAsset> embedded_assets();

// Built once at start-up over the build's asset table; read-only afterwards.
AppContext build_app_context(std::span<const EmbeddedAsset> assets);

}  // namespace velmo
