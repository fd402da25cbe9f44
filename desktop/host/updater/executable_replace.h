#pragma once
// Putting a verified update in place of the running executable.
// Linux: the new file is created beside the old one (exclusive create, the old file's
// mode), flushed to disk, then renamed over it; the running process keeps its inode.
// Windows: the running executable cannot be overwritten but can be renamed, so it is
// moved aside first and the new one written under its name.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace cv::updater {

// Returns the OS error text on failure; nothing new is left behind then.
std::optional<std::string> replace_executable(const std::filesystem::path& target,
                                              std::span<const std::uint8_t> content);

// Windows: removes the file an earlier update moved aside (`target` + ".old"), waiting up
// to ten seconds for the process that ran it to end. Linux leaves nothing: does nothing.
// Blocks: call it off the UI thread.
void remove_replaced_executable(const std::filesystem::path& target);

}  // namespace cv::updater
