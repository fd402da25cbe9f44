#pragma once
// Window-title matching as PowerShell's -like operator does it: case-insensitive, with
// "*" (any run), "?" (one character), "[abc]" / "[a-z]" (one of a set) and "`" escaping
// the next character. desktop_input picks the first window whose title is like
// "*{window}*".
#include <string_view>

namespace cv::commands {

// False for a pattern that is not a valid wildcard pattern (an unclosed "[").
bool like_match(std::string_view text, std::string_view pattern);

// The title test desktop_input uses: like_match(title, "*" + window + "*").
bool title_matches_window(std::string_view title, std::string_view window);

}  // namespace cv::commands
