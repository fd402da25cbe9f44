/*
 * Keeps paths inside a workspace folder by resolving them through existing links before comparing.
 * resolve_through_links climbs to the longest prefix that real_path accepts, then reapplies the
 * remaining components as text. confine_to_root joins relative paths to the root and checks the
 * result against the root's real path.
 */
#include "commands/files/path_confinement.h"

#include <vector>

#include "commands/files/file_io.h"
#include "commands/files/path_text.h"

namespace cv::commands {

std::optional<std::string> resolve_through_links(const std::string& path) {
  // Example: for "/w/a/new/f.txt" where only "/w/a" exists, this holds "f.txt" then "new", and the
  // prefix ends as "/w/a".
  std::vector<std::string> rest;  // the components below the existing prefix, last first
  std::string prefix = path;
  RealPath real = real_path(prefix);
  while (real.error != 0) {
    PathSplit split = split_last_component(prefix);
    // No smaller parent is left to try.
    if (split.parent.empty() || split.parent == prefix) {
      // A relative path runs out at its first component: what is left is the current folder.
      if (is_absolute_path(prefix)) return std::nullopt;
      rest.push_back(std::move(split.name));
      real = real_path(".");
      if (real.error != 0) return std::nullopt;
      break;
    }
    rest.push_back(std::move(split.name));
    prefix = std::move(split.parent);
    real = real_path(prefix);
  }
  std::string resolved = std::move(real.path);
  for (auto it = rest.rbegin(); it != rest.rend(); ++it) {
    // ".." and "." act on the already resolved text, so ".." climbs from the real path; at the top
    // it stays where it is.
    if (it->empty() || *it == ".") continue;
    if (*it == "..") {
      const PathSplit up = split_last_component(resolved);
      if (!up.parent.empty()) resolved = up.parent;
      continue;
    }
    resolved = join_path(resolved, *it);
  }
  return resolved;
}

ConfinedPath confine_to_root(const std::string& path, const std::optional<std::string>& root) {
  if (!root) return {std::nullopt, path};
  // The path is returned even with a refusal.
  ConfinedPath out{std::nullopt, is_absolute_path(path) ? path : join_path(*root, path)};
  const RealPath real_root = real_path(*root);
  const std::optional<std::string> target = resolve_through_links(out.path);
  // Refused when the root does not resolve, nothing of the target resolves, or the target lies
  // outside.
  if (real_root.error != 0 || !target || !path_is_within(*target, real_root.path)) {
    out.refusal = "Path di luar workspace ditolak: " + path;
  }
  return out;
}

}  // namespace cv::commands
