#pragma once
// Product identity compiled into the program.
namespace cv::config {

inline constexpr const char* kAppName = "Corvane Studio";
inline constexpr const char* kVersion = "0.2.0";
inline constexpr const char* kIdentifier = "com.corvane.studio";
inline constexpr const char* kPackageName = "corvane-studio";
inline constexpr const char* kPackageDescription = "Corvane Studio desktop";

}  // namespace cv::config
