/*
 * Decides whether the web engine would draw GL on the CPU, trying the cheap checks first: the
 * LIBGL_ALWAYS_SOFTWARE override, then whether /dev/dri has a render node, and only then a real
 * OpenGL ES 2 context on a surfaceless EGL display. That context's GL_RENDERER string is then
 * classified by is_software_gl_renderer.
 */
#include "host/webview/gl_renderer.h"

#include "host/webview/software_renderer.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

namespace cv::host {
namespace {

bool has_render_node() {
  std::error_code ec;
  // The error_code form makes a missing or unreadable /dev/dri an empty loop, which returns false
  // instead of throwing.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().starts_with("renderD")) return true;
  }
  return false;
}

bool software_forced() {
  const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  // Any set, non-empty value other than "0" or "false" forces software, so "1" or "yes" both
  // count.
  return v && *v && std::strcmp(v, "0") != 0 && std::strcmp(v, "false") != 0;
}

// GL_RENDERER of an OpenGL ES context on a surfaceless display, as the web process gets it.
std::optional<std::string> renderer_name() {
  EGLDisplay display = EGL_NO_DISPLAY;
  // Client extensions are queried without a display, to see whether the Mesa surfaceless platform
  // exists before asking for it.
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (client && std::strstr(client, "EGL_MESA_platform_surfaceless") && get_platform_display)
    display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  // Without that platform or a display that initializes, nullopt is returned, which the caller
  // reports as no usable OpenGL ES.
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return std::nullopt;
  std::optional<std::string> name;
  const EGLint config_attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  const EGLint context_attrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (eglBindAPI(EGL_OPENGL_ES_API) && eglChooseConfig(display, config_attrs, &config, 1, &count) && count > 0) {
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attrs);
    if (context != EGL_NO_CONTEXT) {
      using GetString = const unsigned char* (*)(unsigned int);
      // glGetString is looked up through EGL rather than linked directly.
      auto get_string = reinterpret_cast<GetString>(eglGetProcAddress("glGetString"));
      constexpr unsigned int kGlRenderer = 0x1F01;
      if (get_string && eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        if (const unsigned char* text = get_string(kGlRenderer)) name = reinterpret_cast<const char*>(text);
        // The context is released from the thread before it is destroyed.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      }
      eglDestroyContext(display, context);
    }
  }
  // The display is terminated and the thread's EGL state released on every path past
  // initialization, so the probe leaves nothing behind.
  eglTerminate(display);
  eglReleaseThread();
  return name;
}

}  // namespace

GlRenderer probe_gl_renderer() {
  if (software_forced()) return {true, "LIBGL_ALWAYS_SOFTWARE"};
  // Without a render node the web process can only rasterize GL on the CPU.
  if (!has_render_node()) return {true, "no GPU render node"};
  const auto name = renderer_name();
  if (!name) return {true, "no usable OpenGL ES"};
  // A render node can still come with a CPU renderer, such as llvmpipe, so the name itself
  // decides.
  return {is_software_gl_renderer(*name), *name};
}

}  // namespace cv::host
