// The window shell's way to end the application from a command on the blocking pool, once the
// launcher that takes over has been started. The shell implements it; tests bring their own.
#pragma once

namespace velmo {

class ExitRequest {
 public:
  virtual ~ExitRequest() = default;
  // Asks the application to end with `code` once its window has gone. Where the request can no
  // longer reach the window, the process ends at once with that code.
  virtual void request_exit(int code) = 0;
};

}  // namespace velmo
