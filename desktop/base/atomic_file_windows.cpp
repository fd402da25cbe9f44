/*
 * Does the same replace with Win32 calls. A temporary file named after the target plus ".tmp" and
 * the process id is written in chunks, flushed, closed, then moved over the target. On failure the
 * temporary file is deleted and the text is built from the error code saved before that cleanup.
 */
#include "base/atomic_file.h"

#include "base/command_outcome.h"
#include "base/parent_folder.h"

#include <windows.h>

namespace cv::host {

std::optional<std::string> write_file_atomically(const std::filesystem::path& path,
                                                 std::string_view content) {
  if (auto err = create_parent_folder(path)) return err;

  // CREATE_ALWAYS below truncates a leftover file of this name, and share mode 0 keeps others from
  // opening it meanwhile.
  const std::wstring temp = path.wstring() + L".tmp" + std::to_wstring(GetCurrentProcessId());
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return commands::os_error_text(static_cast<int>(GetLastError()));

  auto fail = [&](bool close_first) -> std::optional<std::string> {
    // Read first, since CloseHandle and DeleteFileW can overwrite the last error. close_first is
    // false where the handle was already passed to CloseHandle.
    const DWORD code = GetLastError();
    if (close_first) CloseHandle(file);
    DeleteFileW(temp.c_str());
    return commands::os_error_text(static_cast<int>(code));
  };
  while (!content.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit count, so each write is at most 1 GiB: 3 GiB takes at least three
    // calls, and a short write just loops.
    const DWORD chunk = content.size() > 1u << 30 ? 1u << 30 : static_cast<DWORD>(content.size());
    if (!WriteFile(file, content.data(), chunk, &written, nullptr)) return fail(true);
    content.remove_prefix(written);
  }
  if (!FlushFileBuffers(file)) return fail(true);
  if (!CloseHandle(file)) return fail(false);
  // Replaces the old file in one step; WRITE_THROUGH returns only once the move is on disk.
  if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail(false);
  return std::nullopt;
}

}  // namespace cv::host
