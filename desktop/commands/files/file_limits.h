#pragma once
// Size and count limits shared by the file commands.
#include <cstddef>
#include <cstdint>

namespace cv::commands {

inline constexpr std::size_t kFsListDefaultLimit = 400;
inline constexpr std::size_t kFsListMaxLimit = 1000;
inline constexpr std::uint64_t kFsReadDefaultMaxBytes = 300000;
// Largest file the whole-file readers accept, the cap of fs_read and the largest fs_write content.
inline constexpr std::uint64_t kHostFileLimit = 2097152;

}  // namespace cv::commands
