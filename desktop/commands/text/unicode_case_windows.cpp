/*
 * Lowers one code point on Windows by encoding it as UTF-16, lowering it with the invariant locale
 * through LCMapStringEx and decoding the result back to code points; the input is kept whenever
 * the mapping does not come back as exactly one code point.
 */
#include "commands/text/unicode_text.h"

#include <windows.h>

#include <vector>

namespace cv::commands {
namespace {

std::wstring to_wide(std::u32string_view points) {
  std::wstring out;
  for (char32_t c : points) {
    // A code point above the BMP becomes a surrogate pair: U+1F600 gives 0xD83D, then 0xDE00.
    if (c >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(c));
    }
  }
  return out;
}

std::u32string from_wide(const std::wstring& w) {
  std::u32string out;
  for (std::size_t i = 0; i < w.size(); ++i) {
    char32_t c = static_cast<char16_t>(w[i]);
    // A high surrogate joins only with a following low one; an unpaired surrogate passes through
    // as its own code unit value.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size()) {
      const char32_t lo = static_cast<char16_t>(w[i + 1]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      }
    }
    out.push_back(c);
  }
  return out;
}

std::wstring invariant_lower(const std::wstring& w) {
  if (w.empty()) return w;
  std::wstring out(w.size(), L'\0');
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, w.data(), static_cast<int>(w.size()),
                              out.data(), static_cast<int>(out.size()), nullptr, nullptr, 0);
  // When the mapping fails, the text comes back unchanged.
  if (n <= 0) return w;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

}  // namespace

char32_t lower_code_point(char32_t c) {
  const std::u32string lowered = from_wide(invariant_lower(to_wide(std::u32string(1, c))));
  return lowered.size() == 1 ? lowered[0] : c;
}

}  // namespace cv::commands
