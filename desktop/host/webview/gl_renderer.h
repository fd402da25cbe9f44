#pragma once
// Which GL renderer the web engine would get on this machine: a GPU, or a CPU rasterizer.
#include <string>

namespace cv::host {

struct GlRenderer {
  bool software = true;
  std::string name;  // GL_RENDERER, or why there is none ("no GPU render node")
};

// Cheap where there is no GPU (no driver is loaded then); otherwise it creates and drops
// one GL context to read the renderer's name.
GlRenderer probe_gl_renderer();

}  // namespace cv::host
