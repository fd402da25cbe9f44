/*
 * Checks is_software_gl_renderer against renderer strings: CPU rasterizers and an empty string
 * count as software, while real GPUs, including ones whose text mentions LLVM or Mesa, do not.
 */
#include "host/webview/software_renderer.h"

#include <gtest/gtest.h>

TEST(SoftwareRenderer, TellsCpuRasterizersFromGpus) {
  struct Case {
    const char* renderer;
    bool software;
  };
  for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                        Case{"Software Rasterizer", true}, Case{"Mesa X11 swrast", true},
                        Case{"Google SwiftShader", true}, Case{"Microsoft Basic Render Driver", true},
                        Case{"", true}, Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                        Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
                        Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false}, Case{"virgl (Mesa)", false}}) {
    EXPECT_EQ(cv::host::is_software_gl_renderer(c.renderer), c.software) << c.renderer;
  }
}
