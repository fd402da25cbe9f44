/*
 * Lowers UTF-8 text on Windows. It uses the system's icu.dll, with ICU's full mapping in the root
 * locale, when that library can be loaded. Otherwise it uses the invariant one-to-one mapping of
 * LCMapStringEx. The text goes through UTF-16 in both directions.
 */
#include "commands/text/unicode_lower.h"

#include <windows.h>

#include <string>

#include "base/wide_text_windows.h"

namespace cv::commands {
namespace {

// icu.dll (Windows 10 1903 and later) exports ICU's C API without version suffixes.
using ToLowerFn = int32_t(__cdecl*)(wchar_t* dest, int32_t dest_capacity, const wchar_t* src, int32_t src_length,
                                    const char* locale, int* error_code);
// This is the status the call reports when the destination is too small; the needed length is then
// its return value.
constexpr int kIcuBufferOverflow = 15;

ToLowerFn icu_to_lower() {
  // The library is loaded once, on the first call, from the system folder only. A missing library
  // or export leaves a null function, and every call then takes the fallback.
  static const ToLowerFn fn = [] {
    HMODULE icu = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (icu == nullptr) return ToLowerFn{};
    return reinterpret_cast<ToLowerFn>(reinterpret_cast<void*>(GetProcAddress(icu, "u_strToLower")));
  }();
  return fn;
}

bool icu_lower(const std::wstring& source, std::wstring& out) {
  const ToLowerFn fn = icu_to_lower();
  if (fn == nullptr) return false;
  // Eight units of slack cover mappings that grow the text; a larger need is met by one retry
  // sized to the returned length.
  out.assign(source.size() + 8, L'\0');
  int status = 0;
  int32_t n = fn(out.data(), static_cast<int32_t>(out.size()), source.data(), static_cast<int32_t>(source.size()), "",
                 &status);
  if (status == kIcuBufferOverflow) {
    out.assign(static_cast<std::size_t>(n), L'\0');
    status = 0;
    n = fn(out.data(), static_cast<int32_t>(out.size()), source.data(), static_cast<int32_t>(source.size()), "",
           &status);
  }
  // ICU errors are positive and warnings negative, so only an error falls back to the simple
  // mapping.
  if (status > 0) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

// Without icu.dll (older Windows) the simple one-to-one mapping is the best at hand.
std::wstring simple_lower(const std::wstring& source) {
  if (source.empty()) return source;
  // This first call passes no buffer and only asks for the output length.
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, source.data(), static_cast<int>(source.size()),
                              nullptr, 0, nullptr, nullptr, 0);
  if (n <= 0) return source;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, source.data(), static_cast<int>(source.size()), out.data(), n,
                nullptr, nullptr, 0);
  return out;
}

}  // namespace

std::string unicode_lower(std::string_view utf8) {
  if (utf8.empty()) return {};
  const std::wstring source = wide_from_utf8(utf8);
  std::wstring lower;
  if (!icu_lower(source, lower)) lower = simple_lower(source);
  return utf8_from_wide(lower);
}

}  // namespace cv::commands
