/*
 * Copies every argv entry unchanged, with the program name at index zero.
 */
#include "shell/tools/invoke_arguments.h"

namespace cv::tools {

std::vector<std::string> invoke_arguments(int argc, char** argv) { return {argv, argv + argc}; }

}  // namespace cv::tools
