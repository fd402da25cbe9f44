#pragma once
// Keeps the file commands inside a workspace folder, links included: the target is
// resolved through every link that exists before it is compared with the folder.
#include <optional>
#include <string>

namespace cv::commands {

// The real path of the longest existing prefix of `path`, then the rest with "." and
// ".." applied as text. Nothing of it exists: std::nullopt.
std::optional<std::string> resolve_through_links(const std::string& path);

struct ConfinedPath {
  std::optional<std::string> refusal;  // "Path di luar workspace ditolak: {path}"
  std::string path;                    // what to operate on: `path`, or root-joined when relative
};

// Without a root, `path` unchanged. With one, the refusal unless the target resolves
// inside the real path of `root`; a root that does not exist refuses everything.
ConfinedPath confine_to_root(const std::string& path, const std::optional<std::string>& root);

}  // namespace cv::commands
