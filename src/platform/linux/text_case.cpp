#include "platform/text_case.hpp"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <vector>

namespace velmo::platform {

std::string unicode_lower(std::string_view utf8) {
  if (utf8.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::vector<UChar> wide(utf8.size() + 1);
  int32_t wide_len = 0;
  u_strFromUTF8WithSub(wide.data(), static_cast<int32_t>(wide.size()), &wide_len, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::string(utf8);
  // The root locale: the language-neutral mapping, final sigma included.
  std::vector<UChar> lower(static_cast<size_t>(wide_len) * 3 + 1);
  status = U_ZERO_ERROR;
  int32_t lower_len = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), wide.data(),
                                   wide_len, "", &status);
  if (U_FAILURE(status)) return std::string(utf8);
  std::string out(static_cast<size_t>(lower_len) * 3 + 1, '\0');
  int32_t out_len = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_len, lower.data(), lower_len,
              &status);
  if (U_FAILURE(status)) return std::string(utf8);
  out.resize(static_cast<size_t>(out_len));
  return out;
}

}  // namespace velmo::platform
