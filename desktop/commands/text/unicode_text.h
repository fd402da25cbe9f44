#pragma once
// Small Unicode text operations on UTF-8 strings shared by the desktop and skills commands.
#include <string>
#include <string_view>
#include <vector>

namespace cv::commands {

// Code points of a UTF-8 string; invalid bytes come out as U+FFFD.
std::u32string decode_utf8(std::string_view text);
std::string encode_utf8(std::u32string_view text);

bool is_unicode_space(char32_t c);
// Drops Unicode White_Space at both ends.
std::string_view trim_unicode_space(std::string_view text);

// Simple (one-to-one) lower-case mapping of one code point, as invariant-culture
// case-insensitive comparisons use.
char32_t lower_code_point(char32_t c);

}  // namespace cv::commands
