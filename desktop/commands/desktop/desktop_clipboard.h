#pragma once
// Puts text on the system clipboard for desktop_input's type action. The text stays
// there after the call (it is not restored to what was there before).
#include <string>

namespace cv::commands {

// False when the clipboard cannot be reached.
bool put_text_on_clipboard(const std::string& text);

}  // namespace cv::commands
