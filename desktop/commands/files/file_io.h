#pragma once
// The platform's file system operations behind the reading commands and the
// confinement check. Errors are OS codes (errno or GetLastError) for os_error_text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cv::commands {

enum class PathKind { regular, folder, other };

struct PathFacts {
  int error = 0;
  PathKind kind = PathKind::other;
  std::uint64_t size = 0;
};
// What `path` names after following links.
PathFacts path_facts(const std::string& path);

struct FileBytes {
  int error = 0;
  bool not_regular = false;  // a FIFO, device or socket: refused without reading
  std::string bytes;
  bool more = false;  // the file holds more than `limit` bytes
};
// Reads at most `limit` bytes (all of them when absent). The open never blocks, and
// the opened file itself is checked, so a FIFO swapped in after a look-up is refused.
// A folder is not refused here: reading it fails with the system's error.
FileBytes read_file_bytes(const std::string& path, std::optional<std::uint64_t> limit);

struct ListedEntry {
  std::string name;  // UTF-8, invalid sequences replaced
  bool is_dir = false;
  std::uint64_t size = 0;
};
struct FolderListing {
  int error = 0;
  std::vector<ListedEntry> entries;
};
// Up to `cap` entries in the system's order, "." and ".." left out; an entry whose
// facts cannot be read is skipped. A link (or junction) to a folder is not a folder.
FolderListing list_folder(const std::string& path, std::size_t cap);

struct RealPath {
  int error = 0;
  std::string path;
};
// The absolute path with every link resolved; fails when the path does not exist.
RealPath real_path(const std::string& path);

// The OS code for an allocation that failed.
extern const int kOutOfMemoryError;

// Creates `folder` and each missing ancestor; existing folders are fine. 0 or the error.
int create_folders(const std::string& folder);

}  // namespace cv::commands
