#include "files/file_place.h"

#include "files/file_replace.h"
#include "files/path_confinement.h"
#include "files/path_text.h"

namespace cv::commands {

// Windows works by path: the root is checked against the target's final path first.
struct FilePlace::Native {
  int error = 0;  // the look-up failed
  std::string path;
};

FilePlace place_file(const std::string& path, const std::optional<std::string>& root, PlaceFor use) {
  FilePlace out;
  out.native = std::make_shared<FilePlace::Native>();
  ConfinedPath confined = confine_to_root(path, root);
  if (confined.refusal) {
    out.refusal = std::move(confined.refusal);
    return out;
  }
  out.native->path = std::move(confined.path);
  if (use == PlaceFor::rewriting) {
    RealPath real = real_path(out.native->path);
    out.native->error = real.error;
    out.native->path = std::move(real.path);
  }
  return out;
}

PathFacts place_facts(const FilePlace& place) {
  if (place.native->error != 0) return {place.native->error, PathKind::other, 0};
  return path_facts(place.native->path);
}

FileBytes read_place(const FilePlace& place, std::optional<std::uint64_t> limit) {
  if (place.native->error != 0) {
    FileBytes out;
    out.error = place.native->error;
    return out;
  }
  return read_file_bytes(place.native->path, limit);
}

FolderListing list_place(const FilePlace& place, std::size_t cap) {
  if (place.native->error != 0) return {place.native->error, {}};
  return list_folder(place.native->path, cap);
}

int make_place_folders(const FilePlace& place) {
  if (place.native->error != 0) return place.native->error;
  const std::string parent = split_last_component(place.native->path).parent;
  return parent.empty() ? 0 : create_folders(parent);
}

int replace_place(const FilePlace& place, std::string_view bytes) {
  if (place.native->error != 0) return place.native->error;
  return write_file_replacing(place.native->path, bytes);
}

int rewrite_place(const FilePlace& place, std::string_view original, std::string_view bytes) {
  if (place.native->error != 0) return place.native->error;
  return rewrite_file_keeping_attributes(place.native->path, original, bytes);
}

}  // namespace cv::commands
