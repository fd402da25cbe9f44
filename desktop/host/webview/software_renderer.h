#pragma once
// Whether a GL renderer name (GL_RENDERER) is a CPU rasterizer rather than a GPU.
#include <string_view>

namespace cv::host {

bool is_software_gl_renderer(std::string_view renderer);

}  // namespace cv::host
