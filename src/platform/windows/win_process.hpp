// Process start for the other Windows facilities of this folder.
#pragma once

#include <string>

namespace velmo::platform::win {

// Starts `application` with a command line already in its final form (Explorer reads its own
// command line, not the C runtime's argument rules), without a window, standard streams on the
// null device, and lets it run on its own. 0, or the system's error code on failure.
int start_detached(const std::wstring& application, const std::wstring& command_line);

}  // namespace velmo::platform::win
