#include "host/updater/executable_replace.h"

#include "base/command_outcome.h"
#include "base/fs_path_text.h"
#include "base/long_path_windows.h"

#include <windows.h>

#include <chrono>
#include <thread>

namespace cv::updater {
namespace {

std::string last_error() { return commands::os_error_text(static_cast<int>(GetLastError())); }

std::optional<std::string> write_new_file(const std::wstring& path, std::span<const std::uint8_t> content) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  std::optional<std::string> error;
  while (!content.empty() && !error) {
    const DWORD chunk = content.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(content.size());
    DWORD written = 0;
    if (!WriteFile(file, content.data(), chunk, &written, nullptr)) error = last_error();
    content = content.subspan(written);
  }
  if (!error && !FlushFileBuffers(file)) error = last_error();
  CloseHandle(file);
  if (error) DeleteFileW(path.c_str());
  return error;
}

}  // namespace

std::optional<std::string> replace_executable(const std::filesystem::path& target,
                                              std::span<const std::uint8_t> content) {
  const std::wstring path = commands::extended_length_path(target);
  const std::wstring aside = commands::extended_length_path(target.native() + L".old");
  DeleteFileW(aside.c_str());  // left by an earlier update whose process still ran at start
  if (!MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) return last_error();
  if (auto error = write_new_file(path, content)) {
    // Put the old one back; if even that fails the program is only under its ".old" name,
    // and the user must hear where.
    if (!MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      return *error + "; the previous program could not be put back (" + last_error() + ") and is at " +
             commands::path_as_text(target.native() + L".old");
    }
    return error;
  }
  return std::nullopt;
}

void remove_replaced_executable(const std::filesystem::path& target) {
  if (target.empty()) return;
  const std::wstring aside = commands::extended_length_path(target.native() + L".old");
  // Right after a restart the old process may still be ending and hold its file.
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (DeleteFileW(aside.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND)
      return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace cv::updater
