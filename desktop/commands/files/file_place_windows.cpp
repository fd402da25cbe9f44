#include "commands/files/file_place.h"

#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/wide_text_windows.h"
#include "commands/files/file_io_handle_windows.h"
#include "commands/files/file_replace.h"
#include "commands/files/path_confinement.h"
#include "commands/files/path_text.h"

namespace cv::commands {

// Windows works by path, so beneath a root the path is judged first as text and through
// the links that exist, then opened once: the opened handle's final path must lie beneath
// the root's. The handles stay open while the place is used. A file being read is read
// through the handle that was checked; the folder that holds the name is held without
// delete sharing, so it cannot be renamed or swapped for a junction meanwhile, and the
// path-based steps (listing, writing, renaming) go through the final path inside it.
struct FilePlace::Native {
  int error = 0;                     // the look-up failed
  int read_error = 0;                // the target could be looked at but not opened for reading
  std::string path;                  // what path-based steps act on: the final path beneath a root
  FileHandle target;                 // beneath a root, reading or rewriting: the checked target
  FileHandle folder;                 // beneath a root: the held folder on the way
  std::vector<std::string> missing;  // replacing: folders still to make below `folder`, outermost first
  std::string name;                  // replacing: the target's name in the last of those
  std::string real_root;

  // Why the place cannot be reached (yet); 0 when it can.
  int unreachable() const { return error != 0 ? error : missing.empty() ? 0 : ERROR_PATH_NOT_FOUND; }
};

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// Held folders: readable and writable by others, but never renamed or removed meanwhile.
constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

int last_error() { return static_cast<int>(GetLastError()); }

bool is_dot_name(const std::string& name) { return name.empty() || name == "." || name == ".."; }

// A folder opened to be held, links followed (or not, for one we just made).
FileHandle open_folder(const std::string& path, bool follow) {
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  return FileHandle(
      CreateFileW(wide_from_utf8(path).c_str(), FILE_READ_ATTRIBUTES, kShareNoDelete, nullptr, OPEN_EXISTING, flags, nullptr));
}

bool is_plain_folder(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info{};
  return GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Holds the folder that holds `real` (a final path beneath the root), checked to be that
// very folder. The root itself has no such folder inside: nothing to hold then.
int hold_parent(FilePlace::Native& native, const std::string& real) {
  const std::string parent = split_last_component(real).parent;
  if (parent.empty() || !path_is_within(parent, native.real_root)) return 0;
  FileHandle folder = open_folder(parent, true);
  if (!folder.valid()) return last_error();
  const RealPath held = handle_real_path(folder.get());
  if (held.error != 0) return held.error;
  // Swapped between the two opens: the target's folder is not where it was.
  if (!path_is_within(held.path, parent) || !path_is_within(parent, held.path)) return ERROR_ACCESS_DENIED;
  native.folder = std::move(folder);
  return 0;
}

// Opens the target once and judges where it really is. Returns false with a refusal due.
bool open_target(FilePlace::Native& native, const std::string& full, PlaceFor use) {
  // Reading holds the target against renames too; a file to be rewritten must stay
  // replaceable by us.
  const DWORD share = use == PlaceFor::reading ? kShareNoDelete : kShareAll;
  native.target = FileHandle(CreateFileW(wide_from_utf8(full).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!native.target.valid() && GetLastError() == ERROR_ACCESS_DENIED) {
    native.read_error = ERROR_ACCESS_DENIED;
    native.target = FileHandle(CreateFileW(wide_from_utf8(full).c_str(), FILE_READ_ATTRIBUTES, share, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  }
  if (!native.target.valid()) {
    native.error = last_error();
    return true;
  }
  RealPath real = handle_real_path(native.target.get());
  if (real.error != 0) {
    native.error = real.error;
    return true;
  }
  if (!path_is_within(real.path, native.real_root)) return false;
  native.path = std::move(real.path);
  native.error = hold_parent(native, native.path);
  return true;
}

// The deepest folder on the way that exists, held, and what is missing below it.
bool open_slot(FilePlace::Native& native, const std::string& full) {
  PathSplit split = split_last_component(full);
  if (is_dot_name(split.name)) {
    native.error = ERROR_INVALID_NAME;
    return true;
  }
  native.name = std::move(split.name);
  std::string at = std::move(split.parent);
  for (;;) {
    if (at.empty()) {
      native.error = ERROR_PATH_NOT_FOUND;
      return true;
    }
    native.folder = open_folder(at, true);
    if (native.folder.valid()) break;
    const DWORD error = GetLastError();
    const PathSplit up = split_last_component(at);
    if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) || up.parent.empty() || up.parent == at ||
        is_dot_name(up.name)) {
      native.error = static_cast<int>(error);
      return true;
    }
    native.missing.insert(native.missing.begin(), up.name);
    at = up.parent;
  }
  RealPath real = handle_real_path(native.folder.get());
  if (real.error != 0) {
    native.error = real.error;
    return true;
  }
  if (!path_is_within(real.path, native.real_root)) return false;
  native.path = std::move(real.path);
  return true;
}

// Test builds: with CORVANE_TEST_PLACE_HANDSHAKE naming a folder, a look-up beneath a root
// stops between judging the path and opening it: it makes "checked" there and goes on once
// "go" exists, so the Wine suite can swap a folder for a link in between.
void pause_for_swap_test() {
#ifdef CV_TEST_BUILD
  const char* folder = std::getenv("CORVANE_TEST_PLACE_HANDSHAKE");
  if (!folder || !*folder) return;
  const std::wstring checked = wide_from_utf8(join_path(folder, "checked"));
  const std::wstring go = wide_from_utf8(join_path(folder, "go"));
  CloseHandle(CreateFileW(checked.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  for (int i = 0; i < 3000 && GetFileAttributesW(go.c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
#endif
}

std::string slot_path(const FilePlace::Native& native) {
  std::string path = native.path;
  for (const auto& m : native.missing) path = join_path(path, m);
  return join_path(path, native.name);
}

}  // namespace

FilePlace place_file(const std::string& path, const std::optional<std::string>& root, PlaceFor use) {
  FilePlace out;
  out.native = std::make_shared<FilePlace::Native>();
  FilePlace::Native& native = *out.native;
  ConfinedPath confined = confine_to_root(path, root);
  if (confined.refusal) {
    out.refusal = std::move(confined.refusal);
    return out;
  }
  if (!root) {
    native.path = std::move(confined.path);
    if (use == PlaceFor::rewriting) {
      RealPath real = real_path(native.path);
      native.error = real.error;
      native.path = std::move(real.path);
    }
    return out;
  }
  pause_for_swap_test();
  RealPath real_root = real_path(*root);
  native.real_root = std::move(real_root.path);
  const bool inside = real_root.error == 0 &&
                      (use == PlaceFor::replacing ? open_slot(native, confined.path) : open_target(native, confined.path, use));
  if (!inside) out.refusal = "Path di luar workspace ditolak: " + path;
  return out;
}

PathFacts place_facts(const FilePlace& place) {
  const FilePlace::Native& native = *place.native;
  if (const int error = native.unreachable()) return {error, PathKind::other, 0};
  if (native.target.valid()) return handle_facts(native.target.get());
  return path_facts(native.missing.empty() && !native.name.empty() ? slot_path(native) : native.path);
}

FileBytes read_place(const FilePlace& place, std::optional<std::uint64_t> limit) {
  const FilePlace::Native& native = *place.native;
  FileBytes out;
  if (const int error = native.unreachable()) {
    out.error = error;
    return out;
  }
  if (!native.target.valid()) return read_file_bytes(native.path, limit);
  if (native.read_error != 0) {
    out.error = native.read_error;
    return out;
  }
  // A folder is refused the way opening it for reading would be.
  if (handle_facts(native.target.get()).kind == PathKind::folder) {
    out.error = ERROR_ACCESS_DENIED;
    return out;
  }
  return read_handle_bytes(native.target.get(), limit);
}

FolderListing list_place(const FilePlace& place, std::size_t cap) {
  const FilePlace::Native& native = *place.native;
  if (const int error = native.unreachable()) return {error, {}};
  return list_folder(native.path, cap);
}

int make_place_folders(const FilePlace& place) {
  FilePlace::Native& native = *place.native;
  if (native.error != 0) return native.error;
  if (!native.folder.valid()) {
    const std::string parent = split_last_component(native.path).parent;
    return parent.empty() ? 0 : create_folders(parent);
  }
  while (!native.missing.empty()) {
    const std::string next = join_path(native.path, native.missing.front());
    if (!CreateDirectoryW(wide_from_utf8(next).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
      return last_error();
    // Whatever holds the name now must be a folder reached without a link.
    FileHandle folder = open_folder(next, false);
    if (!folder.valid()) return last_error();
    if (!is_plain_folder(folder.get())) return ERROR_ACCESS_DENIED;
    native.folder = std::move(folder);
    native.path = next;
    native.missing.erase(native.missing.begin());
  }
  return 0;
}

int replace_place(const FilePlace& place, std::string_view bytes) {
  const FilePlace::Native& native = *place.native;
  if (const int error = native.unreachable()) return error;
  return write_file_replacing(native.name.empty() ? native.path : slot_path(native), bytes);
}

int rewrite_place(const FilePlace& place, std::string_view original, std::string_view bytes) {
  const FilePlace::Native& native = *place.native;
  if (const int error = native.unreachable()) return error;
  return rewrite_file_keeping_attributes(native.path, original, bytes);
}

}  // namespace cv::commands
