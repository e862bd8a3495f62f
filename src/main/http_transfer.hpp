// Between the HTTP client and the download thread of release_download: a way to stop a request
// that another thread is waiting in.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

#include "main/http.hpp"
#include "platform/https.hpp"

namespace velmo::http_detail {

// A way to stop a request that another thread is waiting in.
using Interrupt = platform::HttpsCancel;

// The refusal of an address that is not on the release allow-list.
Error unknown_host(std::string_view url);

// http_get, stoppable through `interrupt` (which must outlive the body).
Result<HttpBody> http_get(const HttpClient& client, std::string_view url,
                          std::optional<std::chrono::milliseconds> timeout, Interrupt* interrupt);

}  // namespace velmo::http_detail
