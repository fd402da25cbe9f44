#pragma once
// The running program's own file, as the system names it: wide on Windows, so a folder
// name outside the ANSI code page ("C:\Users\Jürgen €\...") and a path of 260 characters
// or more come back whole. Empty when the system cannot say.
#include <filesystem>

namespace cv::host {

std::filesystem::path running_executable();

}  // namespace cv::host
