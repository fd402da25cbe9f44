#pragma once
// The reading side of file_io.h relative to a folder handle (AT_FDCWD for a plain path).
// `nofollow` is O_NOFOLLOW where the name was resolved beneath a root and seen not to be
// a link: one swapped in since is refused rather than followed.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "commands/files/file_io.h"

namespace cv::commands {

PathFacts path_facts_at(int folder, const std::string& name, int nofollow);
FileBytes read_file_bytes_at(int folder, const std::string& name, int nofollow, std::optional<std::uint64_t> limit);
FolderListing list_folder_at(int folder, const std::string& name, int nofollow, std::size_t cap);

}  // namespace cv::commands
