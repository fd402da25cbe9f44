#pragma once
// Names for temporary files beside a target: unpredictable, so a name planted in
// advance (a link, say) is never the one used.
#include <string>
#include <string_view>

namespace cv::commands {

// "{target_name}.{16 random hex digits}.tmp"
std::string temp_file_name(std::string_view target_name);

}  // namespace cv::commands
