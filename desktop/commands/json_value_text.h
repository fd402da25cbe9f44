#pragma once
// How a JSON value is named in the decoding failure "invalid type: {found}, ...".
#include "base/command_outcome.h"

#include <string>
#include <string_view>

namespace cv::commands {

// null, boolean `true`, integer `-1`, floating point `2.5`, string "a\"b", sequence, map.
std::string describe_json_value(const Json& v);

// The shortest decimal text that reads back as `d`, exponent written bare (1e20, 1e-7).
std::string shortest_double_text(double d);

// `s` in double quotes with backslash escapes for quotes, backslashes and control characters.
std::string quoted_for_message(std::string_view s);

}  // namespace cv::commands
