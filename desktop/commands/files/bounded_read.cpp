#include "commands/files/bounded_read.h"

#include <algorithm>

namespace cv::commands {

FileBytes read_bounded(std::optional<std::uint64_t> limit, std::uint64_t expected_size, const ReadChunk& read_chunk) {
  FileBytes out;
  // One byte past the limit tells whether the file is longer, whatever its size said.
  const std::uint64_t wanted = limit ? *limit + 1 : UINT64_MAX;
  if (expected_size > 0) {
    out.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, expected_size + 1)));
  }
  char buffer[65536];
  while (out.bytes.size() < wanted) {
    const std::uint64_t room = wanted - out.bytes.size();
    const std::size_t chunk = room < sizeof buffer ? static_cast<std::size_t>(room) : sizeof buffer;
    const ChunkRead got = read_chunk(buffer, chunk);
    if (got.error) {
      out.error = *got.error;
      out.bytes.clear();
      return out;
    }
    if (got.count == 0) break;
    out.bytes.append(buffer, got.count);
  }
  if (limit && out.bytes.size() > *limit) {
    out.more = true;
    out.bytes.resize(static_cast<std::size_t>(*limit));
  }
  return out;
}

}  // namespace cv::commands
