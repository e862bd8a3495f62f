#include "selfinstall/relaunch.hpp"

#include <algorithm>

#include "main/text.hpp"

namespace velmo::selfinstall {
namespace {

NativeArg native(std::string_view flag) { return std::filesystem::path(flag).native(); }

// The argument right after the first one equal to `flag`, when there is such an argument.
std::optional<NativeArg> value_after(std::span<const NativeArg> args, std::string_view flag) {
  auto it = std::find(args.begin(), args.end(), native(flag));
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

}  // namespace

std::vector<NativeArg> build_relaunch_args(const RelaunchInfo& info) {
  if (const auto* from = std::get_if<InstalledFrom>(&info)) {
    return {native(kFromFlag), from->old_folder.native()};
  }
  if (const auto* standalone = std::get_if<InstalledStandalone>(&info)) {
    return {native(kStandaloneFlag), standalone->old_exe.native(), native(kShaFlag),
            native(standalone->sha256)};
  }
  return {};
}

std::optional<RelaunchInfo> parse_relaunch_args(std::span<const NativeArg> args) {
  if (auto from = value_after(args, kFromFlag); from && !from->empty()) {
    return InstalledFrom{std::filesystem::path(*from)};
  }
  if (std::find(args.begin(), args.end(), native(kStandaloneFlag)) == args.end()) {
    return std::nullopt;
  }
  auto exe = value_after(args, kStandaloneFlag);
  if (!exe || exe->empty()) return std::nullopt;
  auto sha = value_after(args, kShaFlag);
  if (!sha || sha->empty()) return std::nullopt;
  auto sha_text = std::filesystem::path(*sha).u8string();
  std::string sha_utf8(sha_text.begin(), sha_text.end());
  if (!is_valid_utf8(sha_utf8)) return std::nullopt;
  return InstalledStandalone{std::filesystem::path(*exe), sha_utf8};
}

}  // namespace velmo::selfinstall
