#include "main/startup.hpp"

#include <array>
#include <chrono>
#include <thread>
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

bool exists_itself(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

}  // namespace

void repair_launcher_swap(const std::filesystem::path& exe) {
  std::filesystem::path base = exe;
  const std::string name = exe.filename().string();
  for (std::string_view suffix : {".old", ".new"}) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      base = exe.parent_path() / name.substr(0, name.size() - suffix.size());
    }
  }
  if (exists_itself(base)) return;
  // The new copy is whole on the disk before the first rename of a swap, so it is preferred;
  // the old one stands in when the new one is gone.
  for (const char* suffix : {".new", ".old"}) {
    auto copy = base;
    copy += suffix;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(copy, ec)) continue;
    std::filesystem::rename(copy, base, ec);
    if (!ec) return;
  }
}

void remove_update_leftovers_of(const std::filesystem::path& exe) {
  repair_launcher_swap(exe);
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

void handle_window_close(Launcher& state, std::chrono::milliseconds tool_grace) {
  // Best-effort: the window closes whatever the slot answers.
  (void)stop_operation(*state.process);
  state.benchmark->stop.store(1);
  // The launcher exits once the window has gone, sooner than the tool's supervisor next looks at
  // the stop: wait for it to end the tool's process group, which would outlive us otherwise.
  const auto until = std::chrono::steady_clock::now() + tool_grace;
  while (state.benchmark->tool_alive.load() != 0 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace velmo
