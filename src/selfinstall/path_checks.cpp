#include "selfinstall/path_checks.hpp"

#include <system_error>

#include "main/text.hpp"

namespace velmo::selfinstall {
namespace {

std::string normalized(const std::filesystem::path& p) {
  std::error_code ec;
  auto canonical = std::filesystem::canonical(p, ec);
  std::string text = to_valid_utf8(path_text(ec ? p : canonical));
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return ascii_lower(text);
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  return normalized(a) == normalized(b);
}

bool within_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a.empty() || b.empty()) return false;
  auto na = normalized(a), nb = normalized(b);
  return na == nb || (na.size() > nb.size() && na.starts_with(nb) && na[nb.size()] == '/');
}

}  // namespace velmo::selfinstall
