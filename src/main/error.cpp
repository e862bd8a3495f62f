#include "main/error.hpp"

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

Error Error::context(std::string message) const& { return Error(*this).context(std::move(message)); }

Error Error::context(std::string message) && {
  Error outer(std::move(message));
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

std::optional<int> Error::find_os_code() const {
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    if (e->os_code_) return e->os_code_;
  }
  return std::nullopt;
}

std::string to_valid_utf8(std::string_view s) {
  static constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = 0;
    uint32_t min = 0;
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000;
    }
    bool ok = len != 0 && i + len <= s.size();
    uint32_t cp = len ? (c & (0xFF >> (len + 1))) : 0;
    for (size_t k = 1; ok && k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    ok = ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (ok) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      // One replacement for the lead byte and the continuation bytes that belong to it.
      out += replacement;
      ++i;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return out;
}

std::string display_path(const std::filesystem::path& p) { auto u = p.u8string(); return to_valid_utf8({reinterpret_cast<const char*>(u.data()), u.size()}); }

}  // namespace velmo
