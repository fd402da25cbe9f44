#pragma once
namespace cv::shell {

// The whole life of the process; returns the exit code.
int runApp(int argc, char** argv);

}  // namespace cv::shell
