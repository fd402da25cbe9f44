/*
 * Lists a folder's entries as JSON: folders first, then by lower-cased name. The path is confined
 * and read with a cap on the entry count. Sort keys are computed once per entry, and a stable sort
 * over indices orders the entries without moving them. Each entry's path is then the caller's path
 * joined with its name.
 */
#include <algorithm>
#include <numeric>
#include <vector>

#include "commands/command_bodies.h"
#include "commands/files/file_io.h"
#include "commands/files/file_limits.h"
#include "commands/files/file_place.h"
#include "commands/files/fs_entry_order.h"
#include "commands/files/path_text.h"
#include "commands/text/unicode_lower.h"

namespace cv::commands {

CommandOutcome fs_list(const FsListArgs& args) {
  const FilePlace target = place_file(args.path, args.root, PlaceFor::reading);
  if (target.refusal) return CommandOutcome::failure(*target.refusal);

  // An absent limit takes the default; a given one is clamped to kFsListMaxLimit.
  const std::size_t cap = args.limit ? static_cast<std::size_t>(std::min<std::uint64_t>(*args.limit, kFsListMaxLimit))
                                     : kFsListDefaultLimit;
  // The cap applies before sorting: which entries come back follows the system's order.
  const FolderListing listing = list_place(target, cap);
  if (listing.error != 0) return CommandOutcome::failure(os_error_text(listing.error));

  std::vector<SortableEntry> keys;
  keys.reserve(listing.entries.size());
  // Lower-casing happens once here, not on each comparison.
  for (const ListedEntry& entry : listing.entries) keys.push_back({entry.is_dir, unicode_lower(entry.name)});
  std::vector<std::size_t> order(listing.entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Indices are sorted, so the listing stays as read; names equal after lower-casing keep the
  // order the listing gave.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return compare_fs_entries(keys[a], keys[b]); });

  Json entries = Json::array();
  for (const std::size_t i : order) {
    const ListedEntry& entry = listing.entries[i];
    // Built from args.path as the caller wrote it, not from a resolved path.
    entries.push_back(Json{{"name", entry.name},
                           {"path", join_path(args.path, entry.name)},
                           {"is_dir", entry.is_dir},
                           {"size", entry.size}});
  }
  return CommandOutcome::success(std::move(entries));
}

}  // namespace cv::commands
