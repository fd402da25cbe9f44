#pragma once
// The interface files compiled into the program. The table itself is generated at build
// time by tools/asset_pack from the front-end build output (cv_assets).
#include <cstddef>
#include <span>
#include <string_view>

namespace cv::host {

struct AssetEntry {
  std::string_view path;       // from the build root, with a leading "/": "/assets/index-X.js"
  const unsigned char* data;   // Brotli-compressed bytes
  std::size_t size;            // compressed size
  std::size_t served_size;     // size once decompressed
};

// Sorted by path.
std::span<const AssetEntry> asset_entries();

}  // namespace cv::host
