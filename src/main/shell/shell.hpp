// The window shell: one GTK window holding one WebKit web view that shows the embedded front
// end from the `velmo://app/` scheme and carries its commands to the bridge.
#pragma once

#include <filesystem>
#include <memory>

#include "main/app_context.hpp"
#include "main/error.hpp"
#include "main/launcher_state.hpp"

namespace velmo::shell {

struct ShellOptions {
  bool automation = false;  // WebKitWebDriver may drive the window
};

class Shell {
 public:
  Shell(const AppContext& ctx, ShellOptions options);
  ~Shell();

  // The setup hook: clears the update's leftovers, chooses the data folder, registers the
  // state, creates the main window, fits it to its monitor, centres and shows it.
  Status setup();

  // Runs the event loop until the main window has closed; the exit code a command asked for,
  // else 0.
  int run();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmo::shell
