#include "fs_path_text.h"

#include "unicode_text.h"

namespace cv::commands {

std::string path_as_text(const std::filesystem::path& path) {
  const std::wstring& w = path.native();
  std::u32string points;
  for (std::size_t i = 0; i < w.size(); ++i) {
    const char32_t c = static_cast<char16_t>(w[i]);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size()) {
      const char32_t lo = static_cast<char16_t>(w[i + 1]);
      if (lo >= 0xDC00 && lo < 0xE000) {
        points.push_back(0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00));
        ++i;
        continue;
      }
    }
    points.push_back(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
  }
  return encode_utf8(points);
}

}  // namespace cv::commands
