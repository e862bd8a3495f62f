#include "main/shell/launcher_main.hpp"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtk/gtk.h>

#include "main/app_context.hpp"
#include "main/process_args.hpp"
#include "main/shell/shell.hpp"
#include "platform/dll_search.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"

namespace velmo {
namespace {

constexpr std::size_t kStartupStack = 8 * 1024 * 1024;

struct ContextBuild {
  AppContext ctx;
  std::optional<std::string> panic;
};

void build_context(void* data) {
  auto* build = static_cast<ContextBuild*>(data);
  try {
    build->ctx = build_app_context(embedded_assets());
  } catch (const std::exception& e) {
    build->panic = e.what();
  } catch (...) {
    build->panic = "unknown failure";
  }
}

// Every way the start-up can fail opens with the same words, so the player always meets the
// same first line whatever went wrong.
void start_failure(std::string_view why) {
  fmt::print(stderr, "TAVERIN Launcher failed to start: {}\n", why);
}

}  // namespace

int launcher_main(int argc, char** argv) {
  if (auto refused = platform::restrict_dll_search()) {
    fmt::print(stderr, "could not limit the DLL search to System32: {}\n", *refused);
  }
  // OpenSSL writes to sockets without MSG_NOSIGNAL; a peer that hangs up must not end us.
  platform::ignore_broken_pipes();
  // Before the toolkit removes its own options from them.
  keep_process_args(std::vector<NativeArg>(argv, argv + argc));
  shell::ShellOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  }
  if (!gtk_init_check(&argc, &argv)) {
    start_failure("the display cannot be opened");
    return 1;
  }

  ContextBuild build;
  if (!platform::run_on_thread_with_stack(kStartupStack, &build_context, &build)) {
    start_failure("unable to create thread with 8MiB stack");
    std::abort();
  }
  if (build.panic) {
    start_failure(
        fmt::format("the generated application context panicked during creation: {}", *build.panic));
    return 101;
  }

  // Lives to the end of the process: command bodies still running when the window closes may
  // hold on to its state.
  auto* app = new shell::Shell(build.ctx, options);
  if (auto setup = app->setup(); !setup) {
    start_failure(setup.error().text());
    return 1;
  }
  return app->run();
}

}  // namespace velmo
