#pragma once
// Numbers read back from text a helper program printed.
#include <cstdint>
#include <optional>
#include <string_view>

namespace cv::commands {

// An unsigned 32-bit decimal number: an optional "+", then digits only.
std::optional<std::uint32_t> read_u32(std::string_view text);

}  // namespace cv::commands
