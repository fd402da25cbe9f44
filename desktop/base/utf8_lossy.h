#pragma once
// Decodes bytes as UTF-8, replacing each maximal invalid subpart with one U+FFFD
// (the Unicode "substitution of maximal subparts" practice, as WHATWG decoders do).
#include <string>
#include <string_view>

namespace cv::commands {

std::string utf8_lossy(std::string_view bytes);
// The same, keeping the buffer when `bytes` is valid already (most files): no copy is made.
std::string utf8_lossy(std::string&& bytes);
bool is_valid_utf8(std::string_view bytes);

}  // namespace cv::commands
