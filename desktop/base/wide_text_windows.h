#pragma once
// UTF-8 <-> UTF-16 for the Win32 wide-character file APIs. Unpaired surrogates in
// names from the system become U+FFFD on the way back.
#include <string>
#include <string_view>

namespace cv::commands {

std::wstring wide_from_utf8(std::string_view utf8);
std::string utf8_from_wide(std::wstring_view wide);

}  // namespace cv::commands
