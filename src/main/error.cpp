/*
 * Builds errors and walks their chains. An overload that takes a cause wraps it through context()
 * first and then sets the marker on the new outer error, so find() meets that marker before any
 * deeper one. text() and find_os_code() follow the same cause links, outermost first.
 */
#include "main/error.hpp"

#include "main/text.hpp"

#include <cerrno>
#include <cstring>

namespace velmo {

Error Error::os(int code, std::string_view system_message) {
  Error e(fmt::format("{} (os error {})", system_message, code));
  e.os_code_ = code;
  return e;
}

Error Error::from(const std::error_code& ec) { return os(ec.value(), ec.message()); }

Error Error::last_os_error() {
  // Read before anything else, since later library calls may overwrite errno.
  int code = errno;
  return os(code, std::strerror(code));
}

Error Error::marked(NotFound m) {
  Error e(fmt::format("{} returned HTTP 404 Not Found", m.url));
  e.marker_ = std::move(m);
  return e;
}

Error Error::marked(TooSlow m) {
  Error e(m.message);
  e.marker_ = std::move(m);
  return e;
}

Error Error::marked(Unreachable m, Error cause) {
  Error e = std::move(cause).context(fmt::format("{} cannot be reached", m.host));
  e.marker_ = std::move(m);
  return e;
}

Error Error::marked(RateLimited m, Error cause) {
  Error e = std::move(cause).context(fmt::format("{} refuses requests for now", m.host));
  e.marker_ = std::move(m);
  return e;
}

Error Error::marked(LocalFailure m, Error cause) {
  Error e = std::move(cause).context(m.message);
  e.marker_ = std::move(m);
  return e;
}

Error Error::marked(RateLimited m) {
  Error e(fmt::format("{} refuses requests for now", m.host));
  e.marker_ = std::move(m);
  return e;
}

// The copy is a temporary, so this picks the && overload and does not call itself; the original
// stays unchanged.
Error Error::context(std::string message) const& { return Error(*this).context(std::move(message)); }

Error Error::context(std::string message) && {
  Error outer(std::move(message));
  // Copies of the outer error share this one cause, which is const and so cannot change under
  // them.
  outer.cause_ = std::make_shared<const Error>(std::move(*this));
  return outer;
}

std::string Error::text() const {
  std::string out = message_;
  for (const Error* e = cause(); e != nullptr; e = e->cause()) {
    out += ": ";
    out += e->message_;
  }
  return out;
}

// A context error holds no code of its own, so the answer usually comes from a deeper link.
std::optional<int> Error::find_os_code() const {
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    if (e->os_code_) return e->os_code_;
  }
  return std::nullopt;
}

// Looks at system codes only: a NotFound marker from an HTTP 404 carries none and gives false.
bool is_not_found(const Error& e) {
  auto code = e.find_os_code();
  if (!code) return false;
#ifdef _WIN32
  return *code == 2 || *code == 3;  // ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND
#else
  return std::error_code(*code, std::generic_category()) == std::errc::no_such_file_or_directory;
#endif
}

std::string display_path(const std::filesystem::path& p) { auto u = p.u8string(); return to_valid_utf8({reinterpret_cast<const char*>(u.data()), u.size()}); }

}  // namespace velmo
