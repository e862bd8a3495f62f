// Process start for the other Windows facilities of this folder.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

#include "platform/process.hpp"

namespace velmo::platform::win {

// A handle closed with its owner; INVALID_HANDLE_VALUE is held as none.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
  ~Handle() { reset(); }
  Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  HANDLE get() const { return h_; }
  HANDLE release() { return std::exchange(h_, nullptr); }
  explicit operator bool() const { return h_ != nullptr; }
  void reset() {
    if (h_ != nullptr) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_ = nullptr;
};

// Starts `application` with a command line already in its final form (Explorer reads its own
// command line, not the C runtime's argument rules), without a window, standard streams on the
// null device, in `working_dir` (none: the launcher's own), and lets it run on its own. 0, or
// the system's error code on failure.
int start_detached(const std::wstring& application, const std::wstring& command_line,
                   const wchar_t* working_dir = nullptr);

// Starts the child that `spec` describes as Child::spawn does, but with no pipes (output to its
// files or the null device) and its initial thread left suspended for the caller to resume. False with
// the system's error in GetLastError; the caller owns the handles of `pi`.
bool start_suspended(const ChildSpec& spec, PROCESS_INFORMATION& pi);

}  // namespace velmo::platform::win
