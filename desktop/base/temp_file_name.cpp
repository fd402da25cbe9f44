#include "base/temp_file_name.h"

#include <cstdint>
#include <random>

namespace cv::commands {

std::string temp_file_name(std::string_view target_name) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device device;
  std::uint64_t bits = (static_cast<std::uint64_t>(device()) << 32) ^ device();
  // Leave room for the suffix within the usual 255-byte name limit, cutting on a
  // character boundary.
  std::size_t keep = target_name.size();
  if (keep > 200) {
    keep = 200;
    while (keep > 0 && (static_cast<unsigned char>(target_name[keep]) & 0xC0) == 0x80) --keep;
  }
  std::string out(target_name.substr(0, keep));
  out += '.';
  for (int i = 0; i < 16; ++i, bits >>= 4) out += kHex[bits & 0xF];
  out += ".tmp";
  return out;
}

}  // namespace cv::commands
