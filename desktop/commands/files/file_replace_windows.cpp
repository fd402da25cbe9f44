#include "commands/files/file_replace.h"

#include <windows.h>

#include "base/temp_file_name.h"
#include "base/wide_text_windows.h"
#include "commands/exit_cleanup.h"
#include "commands/files/path_text.h"

namespace cv::commands {
namespace {

int write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return static_cast<int>(GetLastError());
    bytes.remove_prefix(written);
  }
  return 0;
}

struct TempFile {
  int error = 0;
  HANDLE handle = INVALID_HANDLE_VALUE;
  std::string path;
};

// CREATE_NEW on the name itself (a planted link is not followed): a fresh file or nothing.
TempFile create_temp_beside(const std::string& target) {
  const PathSplit split = split_last_component(target);
  TempFile out;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = temp_file_name(split.name);
    out.path = split.parent.empty() ? name : join_path(split.parent, name);
    out.handle = CreateFileW(wide_from_utf8(out.path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (out.handle != INVALID_HANDLE_VALUE) {
      register_temp_file(out.path);
      out.error = 0;
      return out;
    }
    out.error = static_cast<int>(GetLastError());
    if (out.error != ERROR_FILE_EXISTS && out.error != ERROR_ALREADY_EXISTS) break;
  }
  return out;
}

void discard_temp(const TempFile& temp) {
  DeleteFileW(wide_from_utf8(temp.path).c_str());
  unregister_temp_file(temp.path);
}

// Writes, optionally flushes, and closes the temporary file; 0 or the error.
int fill_temp(TempFile& temp, std::string_view bytes, bool flush) {
  int error = write_all(temp.handle, bytes);
  if (error == 0 && flush && !FlushFileBuffers(temp.handle)) error = static_cast<int>(GetLastError());
  CloseHandle(temp.handle);
  temp.handle = INVALID_HANDLE_VALUE;
  return error;
}

// For a folder we may not create files in: the plain rewrite, as good as it gets there.
bool set_length(HANDLE file, std::size_t length) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(length);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool seek_start(HANDLE file) {
  LARGE_INTEGER zero;
  zero.QuadPart = 0;
  return SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
}

// The folder refuses new files, so the file is rewritten where it is. The new length is
// reserved before the old content is touched (a full disk fails here, file whole), and any
// later failure writes the original back.
int rewrite_in_place(const std::string& path, std::string_view original, std::string_view bytes) {
  HANDLE file = CreateFileW(wide_from_utf8(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
  int error = 0;
  if (bytes.size() > original.size() && !set_length(file, bytes.size())) error = static_cast<int>(GetLastError());
  if (error == 0 && !seek_start(file)) error = static_cast<int>(GetLastError());
  if (error == 0) error = write_all(file, bytes);
  if (error == 0 && !set_length(file, bytes.size())) error = static_cast<int>(GetLastError());
  if (error != 0 && seek_start(file) && write_all(file, original) == 0) set_length(file, original.size());
  CloseHandle(file);
  return error;
}

}  // namespace

int write_file_replacing(const std::string& target, std::string_view bytes) {
  TempFile temp = create_temp_beside(target);
  if (temp.handle == INVALID_HANDLE_VALUE) return temp.error;
  int error = fill_temp(temp, bytes, false);
  if (error == 0 && !MoveFileExW(wide_from_utf8(temp.path).c_str(), wide_from_utf8(target).c_str(),
                                 MOVEFILE_REPLACE_EXISTING)) {
    error = static_cast<int>(GetLastError());
  }
  if (error != 0) {
    discard_temp(temp);
    return error;
  }
  unregister_temp_file(temp.path);
  return 0;
}

int rewrite_file_keeping_attributes(const std::string& real_target, std::string_view original,
                                     std::string_view bytes) {
  const std::wstring wide_target = wide_from_utf8(real_target);
  // ReplaceFileW needs only the folder's rights; a read-only file must still refuse.
  HANDLE probe = CreateFileW(wide_target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool exists = true;
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) return static_cast<int>(error);
    exists = false;
  } else {
    CloseHandle(probe);
  }

  TempFile temp = create_temp_beside(real_target);
  if (temp.handle == INVALID_HANDLE_VALUE) {
    if (temp.error == ERROR_ACCESS_DENIED) return rewrite_in_place(real_target, original, bytes);
    return temp.error;
  }
  int error = fill_temp(temp, bytes, true);
  if (error == 0) {
    const std::wstring wide_temp = wide_from_utf8(temp.path);
    // ReplaceFileW carries the old file's attributes, ACL and streams over to the new one.
    bool replaced = exists && ReplaceFileW(wide_target.c_str(), wide_temp.c_str(), nullptr,
                                           REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
                                           nullptr, nullptr);
    if (!replaced) {
      const DWORD replace_error = exists ? GetLastError() : ERROR_FILE_NOT_FOUND;
      if (replace_error == ERROR_FILE_NOT_FOUND &&
          MoveFileExW(wide_temp.c_str(), wide_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        replaced = true;
      } else {
        error = static_cast<int>(replace_error == ERROR_FILE_NOT_FOUND ? GetLastError() : replace_error);
      }
    }
  }
  if (error != 0) {
    discard_temp(temp);
    return error;
  }
  unregister_temp_file(temp.path);
  return 0;
}

}  // namespace cv::commands
