#include "host/assets/asset_lookup.h"

#include "host/assets/content_type.h"
#include "host/assets/read_only_pages.h"

#include <brotli/decode.h>

#include <algorithm>

namespace cv::host {
namespace {

const AssetEntry* find_key(std::span<const AssetEntry> table, std::string_view key) {
  auto it = std::find_if(table.begin(), table.end(),
                         [&](const AssetEntry& e) { return e.path == key; });
  return it == table.end() ? nullptr : &*it;
}

bool decompress(const AssetEntry& entry, std::string& out) {
  out.resize(entry.served_size);
  std::size_t size = entry.served_size;
  // A 0-byte output buffer must still be a valid pointer for the decoder.
  static uint8_t empty_sink = 0;
  uint8_t* dest = out.empty() ? &empty_sink : reinterpret_cast<uint8_t*>(out.data());
  if (BrotliDecoderDecompress(entry.size, entry.data, &size, dest) != BROTLI_DECODER_RESULT_SUCCESS)
    return false;
  return size == entry.served_size;
}

}  // namespace

const AssetEntry* find_asset(std::string_view request_path, std::span<const AssetEntry> table) {
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string name = path.empty() ? "index.html" : std::string(path.starts_with('/') ? path.substr(1) : path);

  // Keys carry a leading "/"; the fallbacks let "/docs" find "/docs.html" or "/docs/index.html".
  for (const std::string& key :
       {"/" + name, "/" + name + ".html", "/" + name + "/index.html", std::string("/index.html")}) {
    if (const AssetEntry* entry = find_key(table, key)) return entry;
  }
  return nullptr;
}

namespace {

// The found entry decompressed, or the status that says why not.
AssetResponse serve_entry(const AssetEntry* entry) {
  if (!entry) return {404, {}, "text/plain"};
  AssetResponse response;
  if (!decompress(*entry, response.body)) return {500, {}, "text/plain"};
  response.content_type = std::string(content_type_for(entry->path));
  return response;
}

}  // namespace

AssetResponse serve_asset(std::string_view request_path, std::span<const AssetEntry> table) {
  return serve_entry(find_asset(request_path, table));
}

AssetResponse serve_asset(std::string_view request_path) {
  const AssetEntry* entry = find_asset(request_path, asset_entries());
  AssetResponse response = serve_entry(entry);
  // The compressed bytes are read only while decoding, and the page asks for each file once
  // per load: their pages need not stay in this process.
  if (entry) release_read_only_pages(entry->data, entry->size);
  return response;
}

}  // namespace cv::host
