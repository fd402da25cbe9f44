/*
 * Chooses the content type to serve by matching the end of the path against a fixed list of
 * extensions, with a binary type for anything else.
 */
#include "host/assets/content_type.h"

namespace cv::host {

std::string_view content_type_for(std::string_view path) {
  const auto ends = [&](std::string_view ext) {
    return path.size() >= ext.size() && path.substr(path.size() - ext.size()) == ext;
  };
  // Matching is case-sensitive, so "/A.HTML" is served as application/octet-stream.
  if (ends(".html")) return "text/html";
  if (ends(".js")) return "text/javascript";
  if (ends(".css")) return "text/css";
  if (ends(".ttf")) return "font/ttf";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".json")) return "application/json";
  if (ends(".png")) return "image/png";
  if (ends(".woff2")) return "font/woff2";
  return "application/octet-stream";
}

}  // namespace cv::host
