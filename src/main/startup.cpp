#include "main/startup.hpp"

#include <array>
#include <string_view>
#include <system_error>

#include "platform/environment.hpp"
#include "platform/registry.hpp"

namespace velmo {
namespace {

void remove_if_file(const std::filesystem::path& p) {
  std::error_code ec;
  if (std::filesystem::is_regular_file(p, ec)) std::filesystem::remove(p, ec);
}

}  // namespace

void remove_update_leftovers_of(const std::filesystem::path& exe) {
  for (const char* suffix : {".old", ".new"}) {
    auto leftover = exe;
    leftover += suffix;
    remove_if_file(leftover);
  }
  if (!exe.has_parent_path()) return;
  constexpr std::array<std::string_view, 3> runtimes = {"vcruntime140.dll", "vcruntime140_1.dll",
                                                       "msvcp140.dll"};
  for (auto name : runtimes) {
    remove_if_file(exe.parent_path() / (std::string(name) + ".old"));
  }
}

void remove_update_leftovers() {
  if (auto exe = platform::executable_path()) remove_update_leftovers_of(*exe);
}

std::filesystem::path webview_data_folder(const std::filesystem::path& data_folder) {
  return data_folder / "webview";
}

Result<Launcher> prepare_state(const DataFolderFacts& facts) {
  auto folder = choose_data_folder(facts);
  if (!folder) return fail(folder.error());
  std::error_code ec;
  std::filesystem::create_directories(webview_data_folder(*folder), ec);
  if (ec) {
    return fail(in_context(texts::creating_folder, webview_data_folder(*folder))(Error::from(ec)));
  }
  platform::set_registry_store_folder(*folder);
  return Launcher::create(std::move(*folder));
}

void handle_window_close(Launcher& state) {
  // Best-effort: the window closes whatever the slot answers.
  (void)stop_operation(*state.process);
  state.benchmark->stop.store(1);
}

}  // namespace velmo
