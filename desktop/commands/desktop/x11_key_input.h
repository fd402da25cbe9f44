#pragma once
// Sends key strokes to whatever window has the keyboard focus, through XTest.
#include "commands/desktop/key_notation.h"
#include "commands/desktop/x11_display.h"

#include <vector>

namespace cv::commands {

// False when a stroke names a key this keyboard cannot produce.
bool send_key_strokes(Display* d, const std::vector<KeyStroke>& strokes);

}  // namespace cv::commands
