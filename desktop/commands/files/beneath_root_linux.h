#pragma once
// Resolving a path beneath a workspace folder that was opened once. Every step starts
// from a handle that was itself reached beneath the root, so a folder swapped for a link
// while we look cannot lead outside: the swap is either seen (and judged) or missed (and
// then we hold the real folder). Links that stay inside keep working, absolute ones too.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "commands/files/unique_fd_linux.h"

namespace cv::commands {

struct RootHandle {
  int error = 0;  // the root cannot be opened as a folder
  UniqueFd fd;    // O_PATH
  dev_t dev = 0;
  ino_t ino = 0;
  std::string given;  // the root as the caller wrote it, trailing slashes dropped
};
RootHandle open_root(const std::string& root);

enum class FinalLink { follow, keep };

struct BeneathPlace {
  int error = 0;         // an OS error on the way (ELOOP, ENOTDIR, EACCES, ...)
  bool outside = false;  // the path leads out of the root
  UniqueFd folder;       // O_PATH handle of the deepest existing folder on the way
  std::vector<std::string> missing;  // folders below `folder` that do not exist yet, outermost first
  std::string name;      // the target's name in the last of those folders; "." for the folder itself
};

// `path` is relative to the root, or absolute. With FinalLink::follow a link in the last
// place is followed too, so `name` is never a link (unless one was swapped in since);
// with FinalLink::keep the last component is named as written.
BeneathPlace resolve_beneath(const RootHandle& root, std::string_view path, FinalLink last);

}  // namespace cv::commands
