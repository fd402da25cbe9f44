#pragma once
// How the asset protocol answers a request path from the embedded interface files.
#include "host/assets/asset_table.h"

#include <span>
#include <string>
#include <string_view>

namespace cv::host {

struct AssetResponse {
  int status = 200;          // 200; 404 only when the table lacks even the page; 500 on a corrupt entry
  std::string body;          // the decompressed file, the caller's to keep or free
  std::string content_type;  // from the served file's extension
};

// The entry that answers a request path, or nullptr. Query and fragment are ignored; "/" and
// every unknown path fall back to the page "/index.html".
const AssetEntry* find_asset(std::string_view request_path, std::span<const AssetEntry> table);

// Looks the path up and serves the entry decompressed (any thread). Nothing decoded is kept:
// the page asks for each file once per load, and the compressed table stays in the program.
AssetResponse serve_asset(std::string_view request_path, std::span<const AssetEntry> table);
// The same from the program's own table, whose compressed pages are given back afterwards.
AssetResponse serve_asset(std::string_view request_path);

}  // namespace cv::host
