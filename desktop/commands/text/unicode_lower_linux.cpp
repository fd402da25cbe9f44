/*
 * Lowers UTF-8 text with ICU's full mapping in the root locale. It converts the text to UTF-16,
 * substituting U+FFFD for bad bytes, lowers it, and converts it back. The input is returned
 * unchanged whenever any ICU step fails.
 */
#include "commands/text/unicode_lower.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <vector>

namespace cv::commands {

std::string unicode_lower(std::string_view utf8) {
  if (utf8.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::vector<UChar> source(utf8.size() + 1);
  int32_t source_length = 0;
  u_strFromUTF8WithSub(source.data(), static_cast<int32_t>(source.size()), &source_length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::string(utf8);

  // Full mappings can grow the text (İ becomes i and a combining dot): retry with the size asked for.
  std::vector<UChar> lower(source_length + 8);
  status = U_ZERO_ERROR;
  int32_t lower_length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), source.data(),
                                      source_length, "", &status);
  // On overflow, ICU still returns the length it needs, so the second call gets a buffer of
  // exactly that size.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    lower.resize(lower_length);
    status = U_ZERO_ERROR;
    lower_length = u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), source.data(), source_length, "",
                                &status);
  }
  if (U_FAILURE(status)) return std::string(utf8);

  // One UTF-16 unit yields at most three UTF-8 bytes, and a surrogate pair of two units yields
  // four, so three bytes per unit always fits.
  std::string out(static_cast<std::size_t>(lower_length) * 3, '\0');
  int32_t out_length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, lower.data(), lower_length, &status);
  if (U_FAILURE(status)) return std::string(utf8);
  out.resize(static_cast<std::size_t>(out_length));
  return out;
}

}  // namespace cv::commands
