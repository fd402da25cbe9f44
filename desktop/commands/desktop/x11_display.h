#pragma once
// A private X connection for one command call. The command worker must not share the UI
// toolkit's connection; errors on this connection (a window that vanished while we read
// it) are recorded instead of ending the process.
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace cv::commands {

class PrivateDisplay {
 public:
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

  Display* get() const { return display_; }
  explicit operator bool() const { return display_ != nullptr; }

 private:
  Display* display_ = nullptr;
};


Atom intern_atom(Display* d, const char* name);
// A window property's items (8-, 16- or 32-bit, the latter as longs, as Xlib hands them out).
std::vector<unsigned long> property_longs(Display* d, Window w, Atom property, Atom type);
std::string property_bytes(Display* d, Window w, Atom property, Atom type);

}  // namespace cv::commands
