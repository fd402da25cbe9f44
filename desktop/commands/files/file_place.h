#pragma once
// Where a file command acts. Without a root: the path itself, as the system resolves it.
// With one: the path is resolved once, beneath a handle on the root folder, and every
// later step (reading, listing, making folders, writing, renaming, removing) goes through
// what was reached that way, so a folder swapped for a link meanwhile cannot lead out.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/files/file_io.h"

namespace cv::commands {

enum class PlaceFor {
  reading,    // what the path leads to, links followed
  replacing,  // the name itself: a link there is replaced, not followed
  rewriting,  // the file the path finally names, so that the links to it stay links
};

struct FilePlace {
  std::optional<std::string> refusal;  // "Path di luar workspace ditolak: {path}"
  struct Native;
  std::shared_ptr<Native> native;  // the platform's handles; every operation answers a failed look-up
};

FilePlace place_file(const std::string& path, const std::optional<std::string>& root, PlaceFor use);

PathFacts place_facts(const FilePlace& place);  // links followed
FileBytes read_place(const FilePlace& place, std::optional<std::uint64_t> limit);
FolderListing list_place(const FilePlace& place, std::size_t cap);
// Creates the missing folders on the way to a PlaceFor::replacing place. 0 or the error.
int make_place_folders(const FilePlace& place);
// fs_write's replacement of the whole file (file_replace.h). 0 or the error.
int replace_place(const FilePlace& place, std::string_view bytes);
// fs_edit's rewrite of a PlaceFor::rewriting place that held `original`. 0 or the error.
int rewrite_place(const FilePlace& place, std::string_view original, std::string_view bytes);

}  // namespace cv::commands
