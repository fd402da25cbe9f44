#include "executable_replace.h"

#include "command_outcome.h"
#include "text/wide_text_windows.h"

#include <windows.h>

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
  const std::wstring path = target.wstring();
  const std::wstring aside = path + L".old";
  DeleteFileW(aside.c_str());  // left by the previous update; gone once that process ended
  if (!MoveFileExW(path.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) return last_error();
  if (auto error = write_new_file(path, content)) {
    MoveFileExW(aside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);  // put the old one back
    return error;
  }
  return std::nullopt;
}

}  // namespace cv::updater
