#include "base/utf8_lossy.h"

#include <cstdint>
#include <cstring>

namespace cv::commands {
namespace {

// Where the ASCII run starting at i ends, eight bytes at a time: a file's text is mostly
// ASCII, and a reply of megabytes is checked before it is sent.
std::size_t skip_ascii(std::string_view s, std::size_t i) {
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  while (i + 8 <= s.size()) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, sizeof w);
    if (w & kHighs) break;
    i += 8;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  return i;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at i, or the length of its maximal invalid
// subpart as a negative number (at least 1 byte is always consumed).
int sequence_length(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  int need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k <= need; ++k) {
    if (i + k >= s.size()) return -k;
    const unsigned char t = b(i + k);
    const unsigned char tlo = (k == 1) ? lo : 0x80;
    const unsigned char thi = (k == 1) ? hi : 0xBF;
    if (t < tlo || t > thi) return -k;
  }
  return need + 1;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  // Valid stretches are copied whole; only a broken sequence interrupts the copy.
  std::string out;
  out.reserve(bytes.size());
  std::size_t run = 0;
  std::size_t i = 0;
  while ((i = skip_ascii(bytes, i)) < bytes.size()) {
    const int n = sequence_length(bytes, i);
    if (n > 0) {
      i += static_cast<std::size_t>(n);
      continue;
    }
    out.append(bytes.substr(run, i - run));
    out.append(kReplacement);
    i += static_cast<std::size_t>(-n);
    run = i;
  }
  out.append(bytes.substr(run));
  return out;
}

std::string utf8_lossy(std::string&& bytes) {
  if (is_valid_utf8(bytes)) return std::move(bytes);
  return utf8_lossy(std::string_view(bytes));
}

bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; (i = skip_ascii(bytes, i)) < bytes.size();) {
    const int n = sequence_length(bytes, i);
    if (n < 0) return false;
    i += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace cv::commands
