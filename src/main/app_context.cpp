#include "main/app_context.hpp"

#include "main/data_folder.hpp"

namespace velmo {

AppContext build_app_context(std::span<const EmbeddedAsset> assets) {
  AppContext ctx;
  ctx.product_name = "Velmo";
  ctx.version = VELMO_VERSION;
  ctx.identifier = kAppIdentifier;
  ctx.package_name = "taverin-launcher";
  ctx.windows.push_back(WindowDef{
      .label = "main",
      .title = "Velmo",
      .page = "index.html",
      .width = 1040,
      .height = 700,
      .min_width = 820,
      .min_height = 560,
      .centered = true,
      .resizable = true,
      .decorations = false,
      .background = {12, 11, 10},
  });
  // WebKitGTK's media player reads no custom scheme: the page fetches the play loop from its
  // own origin and plays it from a blob: address, so connect-src and media-src name those.
  ctx.content_security_policy =
      "default-src 'self'; style-src 'self' 'unsafe-inline'; "
      "connect-src 'self' ipc: http://ipc.localhost; media-src 'self' blob:";
  for (const auto& asset : assets) {
    if (!asset.script_hash_source.empty()) {
      ctx.script_hash_sources.emplace_back(asset.script_hash_source);
    }
  }
  ctx.assets = assets;
  return ctx;
}

}  // namespace velmo
