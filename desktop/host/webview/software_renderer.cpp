/*
 * Classifies a GL renderer name as a CPU rasterizer by searching it for known software renderer
 * names.
 */
#include "host/webview/software_renderer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace cv::host {

bool is_software_gl_renderer(std::string_view renderer) {
  std::string lower(renderer);
  // The name is lower-cased first, so the match ignores case; for example, "LLVMpipe" counts.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  // Mesa's llvmpipe, softpipe and swrast, Google's SwiftShader, Windows' basic renderer.
  for (std::string_view cpu : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
                               "microsoft basic render"}) {
    if (lower.find(cpu) != std::string::npos) return true;
  }
  // No match means a GPU, except for an empty name, which is treated as software.
  return lower.empty();
}

}  // namespace cv::host
