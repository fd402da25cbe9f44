#pragma once
// The reading loop behind read_file_bytes on every platform: it reads one byte past the
// limit, so the result can tell whether the file holds more.
#include "commands/files/file_io.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace cv::commands {

// One read of at most `size` bytes: how many arrived (0 at the end), or the OS error code.
struct ChunkRead {
  std::size_t count = 0;
  std::optional<int> error;
};
using ReadChunk = std::function<ChunkRead(char* buffer, std::size_t size)>;

// Reads until the end or one byte past `limit`, then cuts to `limit` and sets `more`. On
// an error the bytes are dropped and `error` is set. `expected_size` (0 when unknown) only
// sizes the buffer up front.
FileBytes read_bounded(std::optional<std::uint64_t> limit, std::uint64_t expected_size, const ReadChunk& read_chunk);

}  // namespace cv::commands
