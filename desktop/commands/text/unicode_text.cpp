/*
 * Converts between UTF-8 and code points, tests for Unicode white space, and trims it from both
 * ends of UTF-8 text. Decoding first repairs the bytes with utf8_lossy, so the decoder can take
 * each lead byte's length and continuation bytes without checking them. Trimming validates each
 * sequence itself and decodes one at a time.
 */
#include "commands/text/unicode_text.h"

#include "base/utf8_lossy.h"

namespace cv::commands {

std::u32string decode_utf8(std::string_view bytes) {
  const std::string text = utf8_lossy(bytes);
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length. For example, 0xE2, which starts U+2014, gives 3 bytes, and
    // its low four bits are kept before each continuation byte adds six more.
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < len; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += len;
  }
  return out;
}

std::string encode_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    // Each branch writes the shortest form: U+00E9 becomes 0xC3 0xA9.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {

// Length of the UTF-8 sequence starting at `i`, or 0 when it is not a valid one.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // A lead byte of the form 10xxxxxx or 11111xxx gives 0, and so does a sequence that runs past
  // the end, before any validation.
  std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  return is_valid_utf8(s.substr(i, len)) ? len : 0;
}

char32_t code_point_at(std::string_view s, std::size_t i, std::size_t len) {
  const std::u32string c = decode_utf8(s.substr(i, len));
  return c.empty() ? 0xFFFD : c[0];
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t len = sequence_length(text, start);
    // The leading trim stops at the first invalid sequence as well as at the first non-space.
    if (len == 0 || !is_unicode_space(code_point_at(text, start, len))) break;
    start += len;
  }
  std::size_t end = start;
  // Walk forward remembering where the trailing run of spaces begins.
  std::size_t i = start;
  while (i < text.size()) {
    std::size_t len = sequence_length(text, i);
    const bool space = len != 0 && is_unicode_space(code_point_at(text, i, len));
    // An invalid byte counts as one non-space byte, so it is kept and the walk still moves
    // forward.
    if (len == 0) len = 1;
    i += len;
    if (!space) end = i;
  }
  // For all-space text, start reaches the end and end equals start, giving an empty view.
  return text.substr(start, end - start);
}

}  // namespace cv::commands
