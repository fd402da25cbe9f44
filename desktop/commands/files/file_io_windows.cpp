/*
 * Implements the calls of file_io.h on Windows through CreateFileW handles. UTF-8 paths are
 * widened on entry and names are narrowed on the way out. Each path-based call opens a handle and
 * then uses the handle-based helpers handle_facts, read_handle_bytes and handle_real_path, which
 * file_place_windows.cpp also calls on handles it has already checked. Errors are GetLastError
 * codes in the result structs, and the local Handle guard closes each handle opened here when its
 * call returns.
 */
#include "commands/files/file_io.h"

#include <windows.h>

#include "base/wide_text_windows.h"
#include "commands/files/bounded_read.h"
#include "commands/files/file_io_handle_windows.h"
#include "commands/files/path_text.h"

namespace cv::commands {
namespace {

// Other processes may still read, write, rename or delete a file while it is held open here, so
// looking at a file never blocks them.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The bit of the reparse tag, which FindFirstFileExW leaves in dwReserved0 for reparse points,
// that marks a tag standing for another name.
constexpr DWORD kNameSurrogateBit = 0x20000000;

// The guard for handles opened and closed within one call. CreateFileW reports failure as
// INVALID_HANDLE_VALUE, which is the one value it skips.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

int last_error() { return static_cast<int>(GetLastError()); }

}  // namespace

const int kOutOfMemoryError = ERROR_NOT_ENOUGH_MEMORY;

// Pipes, consoles and character devices are not FILE_TYPE_DISK, so they report as other with no
// error. Every disk object that is not a folder counts as regular. The size joins the two 32-bit
// halves: a high part of 1 and a low part of 16 give 4294967312.
PathFacts handle_facts(HANDLE file) {
  if (GetFileType(file) != FILE_TYPE_DISK) return {0, PathKind::other, 0};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return {last_error(), PathKind::other, 0};
  const std::uint64_t size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
  const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return {0, folder ? PathKind::folder : PathKind::regular, size};
}

PathFacts path_facts(const std::string& path) {
  // Backup semantics opens folders too; without FILE_FLAG_OPEN_REPARSE_POINT links are followed.
  Handle file{CreateFileW(wide_from_utf8(path).c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return {last_error(), PathKind::other, 0};
  return handle_facts(file.h);
}

// Only a disk file is read. The seek to offset 0 makes the read start at the beginning even when
// the handle was read before. No expected size is passed to read_bounded.
FileBytes read_handle_bytes(HANDLE file, std::optional<std::uint64_t> limit) {
  FileBytes out;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    out.not_regular = true;
    return out;
  }
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    out.error = last_error();
    return out;
  }
  // The chunks are at most 64 KiB, so the size fits a DWORD.
  return read_bounded(limit, 0, [file](char* buffer, std::size_t size) -> ChunkRead {
    DWORD got = 0;
    if (!ReadFile(file, buffer, static_cast<DWORD>(size), &got, nullptr)) return {0, last_error()};
    return {got, std::nullopt};
  });
}

FileBytes read_file_bytes(const std::string& path, std::optional<std::uint64_t> limit) {
  // A folder fails to open here (access denied), which is the system's answer for it.
  Handle file{CreateFileW(wide_from_utf8(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) {
    FileBytes out;
    out.error = last_error();
    return out;
  }
  return read_handle_bytes(file.h, limit);
}

// An empty path is refused before pattern.back() could be taken on an empty string. "C:\src"
// becomes the pattern "C:\src\*", while "C:\" only gains the "*".
FolderListing list_folder(const std::string& path, std::size_t cap) {
  FolderListing out;
  if (path.empty()) {
    out.error = ERROR_PATH_NOT_FOUND;
    return out;
  }
  std::wstring pattern = wide_from_utf8(path);
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                 FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A drive root without entries reports "no file" instead of an empty listing.
    if (error != ERROR_FILE_NOT_FOUND) out.error = static_cast<int>(error);
    return out;
  }
  // The first entry is already in data. Because the advance sits in the loop's third clause, the
  // "continue" for dot names still fetches the next entry. The loop ends at the cap or when
  // FindNextFileW fails, which also covers a failure in the middle of the listing, and it keeps
  // what was gathered.
  for (bool more = true; more && out.entries.size() < cap; more = FindNextFileW(find, &data) != 0) {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // Links and junctions carry a name-surrogate tag; other reparse folders (cloud
    // placeholders) are still folders.
    const bool surrogate =
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (data.dwReserved0 & kNameSurrogateBit) != 0;
    // A link or junction to a folder lists as a non-folder. A cloud placeholder folder still lists
    // as a folder.
    out.entries.push_back({utf8_from_wide(name), directory && !surrogate,
                           static_cast<std::uint64_t>(data.nFileSizeHigh) << 32 | data.nFileSizeLow});
  }
  FindClose(find);
  return out;
}

// The first call tries MAX_PATH characters. When the buffer is too small, the call returns the
// size it needs, including the terminator, and the second try uses that size. For a 300-character
// path the first call returns 301 and the second returns 300. A result of 0, or one that is still
// too large, counts as failure.
RealPath handle_real_path(HANDLE file) {
  std::wstring buffer(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
  if (n >= buffer.size()) {
    buffer.assign(n, L'\0');
    n = GetFinalPathNameByHandleW(file, buffer.data(), static_cast<DWORD>(buffer.size()), VOLUME_NAME_DOS);
  }
  if (n == 0 || n >= buffer.size()) return {last_error(), {}};
  buffer.resize(n);
  // Back to the ordinary forms: \\?\C:\x -> C:\x, \\?\UNC\server\share -> \\server\share.
  if (buffer.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    // The prefix "\\?\UNC\" is 8 characters long, so "\\?\UNC\srv\share" becomes "\\" plus
    // "srv\share".
    buffer = L"\\\\" + buffer.substr(8);
  } else if (buffer.rfind(L"\\\\?\\", 0) == 0) {
    buffer = buffer.substr(4);
  }
  return {0, utf8_from_wide(buffer)};
}

RealPath real_path(const std::string& path) {
  // An access mask of 0 only asks for the handle's identity. Backup semantics lets folders open,
  // and links are followed to their target.
  Handle file{CreateFileW(wide_from_utf8(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                          FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return {last_error(), {}};
  return handle_real_path(file.h);
}

int create_folders(const std::string& folder) {
  const std::wstring wide = wide_from_utf8(folder);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // GetFileAttributesW follows links, so a link to a folder counts as an existing folder. Any
  // other existing object at the name fails with ERROR_ALREADY_EXISTS.
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_ALREADY_EXISTS;
  }
  const PathSplit split = split_last_component(folder);
  if (!split.parent.empty() && split.parent != folder) {
    if (const int error = create_folders(split.parent)) return error;
  }
  if (!CreateDirectoryW(wide.c_str(), nullptr)) {
    const DWORD error = GetLastError();
    // Another writer may have made it meanwhile.
    if (error == ERROR_ALREADY_EXISTS) {
      const DWORD now = GetFileAttributesW(wide.c_str());
      if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY) != 0) return 0;
    }
    return static_cast<int>(error);
  }
  return 0;
}

}  // namespace cv::commands
