#pragma once
// Sentences the reading commands share.

namespace cv::commands {

inline constexpr const char* kNotRegularFileText = "Path ini bukan file biasa.";

}  // namespace cv::commands
