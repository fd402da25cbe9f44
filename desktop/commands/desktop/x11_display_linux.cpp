#include "commands/desktop/x11_display.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <mutex>

namespace cv::commands {
namespace {

std::mutex g_mutex;
std::vector<Display*> g_ours;
XErrorHandler g_previous = nullptr;

// Errors on our own connections are ignored (the caller sees the failed request's empty
// result); everything else goes to whoever handled errors before us (the toolkit).
int on_x_error(Display* d, XErrorEvent* e) {
  {
    std::lock_guard lock(g_mutex);
    if (std::find(g_ours.begin(), g_ours.end(), d) != g_ours.end()) return 0;
  }
  return g_previous ? g_previous(d, e) : 0;
}

void install_handler_once() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous = XSetErrorHandler(on_x_error); });
}

}  // namespace

PrivateDisplay::PrivateDisplay() {
  install_handler_once();
  display_ = XOpenDisplay(nullptr);
  if (display_) {
    std::lock_guard lock(g_mutex);
    g_ours.push_back(display_);
  }
}

PrivateDisplay::~PrivateDisplay() {
  if (!display_) return;
  XSync(display_, False);
  XCloseDisplay(display_);
  std::lock_guard lock(g_mutex);
  g_ours.erase(std::remove(g_ours.begin(), g_ours.end(), display_), g_ours.end());
}

Atom intern_atom(Display* d, const char* name) { return XInternAtom(d, name, False); }

namespace {

struct RawProperty {
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  ~RawProperty() {
    if (data) XFree(data);
  }
};

bool read_property(Display* d, Window w, Atom property, Atom type, RawProperty& out) {
  Atom actual_type = None;
  unsigned long after = 0;
  // Up to 4 MB of 32-bit items: far more than any title or client list.
  const int rc = XGetWindowProperty(d, w, property, 0, 1L << 20, False, type, &actual_type, &out.format,
                                    &out.count, &after, &out.data);
  return rc == Success && actual_type != None && out.data != nullptr;
}

}  // namespace

std::vector<unsigned long> property_longs(Display* d, Window w, Atom property, Atom type) {
  RawProperty raw;
  if (!read_property(d, w, property, type, raw) || raw.format != 32) return {};
  const auto* items = reinterpret_cast<const unsigned long*>(raw.data);
  return std::vector<unsigned long>(items, items + raw.count);
}

std::string property_bytes(Display* d, Window w, Atom property, Atom type) {
  RawProperty raw;
  if (!read_property(d, w, property, type, raw) || raw.format != 8) return {};
  return std::string(reinterpret_cast<const char*>(raw.data), raw.count);
}

}  // namespace cv::commands
