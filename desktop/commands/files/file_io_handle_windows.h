#pragma once
// The reading side of file_io.h on a handle that is already open, and the handle's final
// path: what the workspace confinement checks once it has opened a place
// (file_place_windows.cpp). Errors are GetLastError codes.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "commands/files/file_io.h"

namespace cv::commands {

class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(HANDLE h) : h_(h) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : h_(other.h_) { other.h_ = INVALID_HANDLE_VALUE; }
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      reset();
      h_ = other.h_;
      other.h_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  ~FileHandle() { reset(); }
  HANDLE get() const { return h_; }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  void reset() {
    if (valid()) CloseHandle(h_);
    h_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

PathFacts handle_facts(HANDLE file);
// From the start of the file, whatever was read before.
FileBytes read_handle_bytes(HANDLE file, std::optional<std::uint64_t> limit);
// The handle's path with every link resolved, in the ordinary form (no "\\?\").
RealPath handle_real_path(HANDLE file);

}  // namespace cv::commands
