#pragma once
// Writing values of a freedesktop Desktop Entry file.
#include <string>
#include <string_view>

namespace cv::host {

// A program path as the value of an Exec key, ready to write after "Exec=": quoted, with
// '"', '`', '$' and '\' backslash-escaped inside the quotes and '%' doubled (it starts field
// codes), then escaped as a string value (backslash, newline, tab, carriage return), because
// readers undo the string escapes before the quoting.
std::string exec_value_for(std::string_view program_path);

}  // namespace cv::host
