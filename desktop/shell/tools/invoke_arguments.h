#pragma once
// The test driver's command-line arguments as UTF-8, whatever the system's own encoding
// of them: Windows hands `main` its arguments in the ANSI code page, which loses every
// character outside it, so there they are read again as UTF-16.
#include <string>
#include <vector>

namespace cv::tools {

std::vector<std::string> invoke_arguments(int argc, char** argv);

}  // namespace cv::tools
