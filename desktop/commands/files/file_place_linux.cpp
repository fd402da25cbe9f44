/*
 * Implements file places on Linux. Without a root, the path is used as given, and for rewriting it
 * is first resolved with real_path. With a root, resolve_beneath turns the path into an O_PATH
 * folder handle, the names still missing below it and a last name, and every operation then works
 * relative to that handle with O_NOFOLLOW. Each operation first asks unreachable() whether the
 * look-up left the place usable. make_place_folders is the one step that changes Native: it makes
 * the missing folders and moves the handle down, so a write called after it finds the place
 * reachable.
 */
#include "commands/files/file_place.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "commands/files/beneath_root_linux.h"
#include "commands/files/file_io_at_linux.h"
#include "commands/files/file_replace_at_linux.h"
#include "commands/files/path_text.h"
#include "commands/files/unique_fd_linux.h"

namespace cv::commands {

struct FilePlace::Native {
  int error = 0;                     // the look-up failed
  UniqueFd folder;                   // O_PATH, beneath a root; without one the current folder
  std::vector<std::string> missing;  // folders still to make below `folder`, outermost first
  std::string name;                  // relative to `folder`; without a root, the whole path
  int nofollow = 0;                  // O_NOFOLLOW beneath a root (see file_io_at_linux.h)

  // Without a root, folder stays invalid, so the name, which is then the whole path, resolves from
  // the current folder.
  int at() const { return folder.valid() ? folder.get() : AT_FDCWD; }
  // Why the place cannot be read (yet); 0 when it can.
  int unreachable() const { return error != 0 ? error : missing.empty() ? 0 : ENOENT; }
};

FilePlace place_file(const std::string& path, const std::optional<std::string>& root, PlaceFor use) {
  FilePlace out;
  out.native = std::make_shared<FilePlace::Native>();
  FilePlace::Native& native = *out.native;
  if (!root) {
    // Only rewriting resolves links in advance, so the rewrite acts on the final file and the
    // links that lead to it stay links. A failed resolution leaves its errno in error.
    if (use != PlaceFor::rewriting) {
      native.name = path;
      return out;
    }
    RealPath real = real_path(path);
    native.error = real.error;
    native.name = std::move(real.path);
    return out;
  }
  const RootHandle handle = open_root(*root);
  // A root that cannot be opened is answered with the refusal text, not with an OS code.
  if (handle.error != 0) {
    out.refusal = "Path di luar workspace ditolak: " + path;
    return out;
  }
  // Replacing keeps a link found in the last name, so that the link itself is replaced and not the
  // file it leads to.
  BeneathPlace place = resolve_beneath(handle, path, use == PlaceFor::replacing ? FinalLink::keep : FinalLink::follow);
  if (place.error != 0) {
    native.error = place.error;
    return out;
  }
  if (place.outside) {
    out.refusal = "Path di luar workspace ditolak: " + path;
    return out;
  }
  native.folder = std::move(place.folder);
  native.missing = std::move(place.missing);
  native.name = std::move(place.name);
  native.nofollow = O_NOFOLLOW;
  return out;
}

PathFacts place_facts(const FilePlace& place) {
  const FilePlace::Native& native = *place.native;
  if (const int error = native.unreachable()) return {error, PathKind::other, 0};
  return path_facts_at(native.at(), native.name, native.nofollow);
}

FileBytes read_place(const FilePlace& place, std::optional<std::uint64_t> limit) {
  const FilePlace::Native& native = *place.native;
  if (const int error = native.unreachable()) {
    FileBytes out;
    out.error = error;
    return out;
  }
  return read_file_bytes_at(native.at(), native.name, native.nofollow, limit);
}

FolderListing list_place(const FilePlace& place, std::size_t cap) {
  const FilePlace::Native& native = *place.native;
  if (const int error = native.unreachable()) return {error, {}};
  return list_folder_at(native.at(), native.name, native.nofollow, cap);
}

int make_place_folders(const FilePlace& place) {
  // native is reached through the shared pointer, so the steps below change the place even though
  // the FilePlace is const.
  FilePlace::Native& native = *place.native;
  if (native.error != 0) return native.error;
  // Without a root, the folders above the whole path are made. A bare name has no parent, so
  // nothing is needed.
  if (!native.folder.valid()) {
    const std::string parent = split_last_component(native.name).parent;
    return parent.empty() ? 0 : create_folders(parent);
  }
  while (!native.missing.empty()) {
    const std::string& name = native.missing.front();
    // EEXIST is accepted, because another writer may have made the same folder.
    if (::mkdirat(native.folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return errno;
    // Whatever holds the name now must be a folder reached without a link.
    UniqueFd next(::openat(native.folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return errno;
    native.folder = std::move(next);
    // The first name is dropped only after its folder is held, so after a failure, missing still
    // lists what remains below the deepest folder reached.
    native.missing.erase(native.missing.begin());
  }
  return 0;
}

int replace_place(const FilePlace& place, std::string_view bytes) {
  const FilePlace::Native& native = *place.native;
  if (const int error = native.unreachable()) return error;
  // No nofollow is passed here: the replacement takes the name itself, so a link there is
  // replaced, not followed.
  return replace_file_at(native.at(), native.name, bytes);
}

int rewrite_place(const FilePlace& place, std::string_view original, std::string_view bytes) {
  const FilePlace::Native& native = *place.native;
  if (const int error = native.unreachable()) return error;
  // nofollow goes along, so a link swapped in at the name since the look-up is refused when the
  // file is rewritten.
  return rewrite_file_at(native.at(), native.name, native.nofollow, original, bytes);
}

}  // namespace cv::commands
