// Between the HTTP client and the download thread of release_download: a way to stop a request
// that another thread is waiting in.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>

#include "main/http.hpp"

namespace velmo::http_detail {

class Interrupt {
 public:
  // Stops the request now, or as soon as it starts waiting.
  void trigger();
  bool is_set() const { return set_.load(); }

  // The transfer that waits (a curl multi handle), woken by trigger().
  void attach(void* multi);
  void detach();

 private:
  std::atomic<bool> set_{false};
  std::mutex mutex_;
  void* multi_ = nullptr;
};

// The refusal of an address that is not on the release allow-list.
Error unknown_host(std::string_view url);

// http_get, stoppable through `interrupt` (which must outlive the body).
Result<HttpBody> http_get(const HttpClient& client, std::string_view url,
                          std::optional<std::chrono::milliseconds> timeout, Interrupt* interrupt);

}  // namespace velmo::http_detail
