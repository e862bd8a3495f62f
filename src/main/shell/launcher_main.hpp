// The process entry of the launcher.
#pragma once

namespace velmo {

// Starts the launcher and returns when its window has closed; the result is the exit code.
// `--automation` lets WebKitWebDriver drive the window (tests only); nothing else is read.
int launcher_main(int argc, char** argv);

}  // namespace velmo
