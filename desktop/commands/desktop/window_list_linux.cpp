/*
 * Lists titled top-level client windows on X11 through the window manager's _NET_CLIENT_LIST on
 * the root. For each client it reads a trimmed title, skipping untitled windows, then the
 * _NET_WM_PID property, then a process name built from that PID's /proc entries by
 * process_display_name. read_window_list opens its own display and keeps at most max entries, in
 * client-list order.
 */
#include "base/utf8_lossy.h"
#include "commands/desktop/process_name.h"
#include "commands/desktop/x11_client_windows.h"
#include "commands/text/unicode_text.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace cv::commands {
namespace {

// _NET_WM_NAME (UTF-8) when set, else the legacy WM_NAME converted to UTF-8.
std::string window_title(Display* d, Window w) {
  // An empty result covers both an unset property and an empty title; either way the code falls to
  // WM_NAME.
  std::string title = property_bytes(d, w, intern_atom(d, "_NET_WM_NAME"), intern_atom(d, "UTF8_STRING"));
  if (!title.empty()) return utf8_lossy(title);
  XTextProperty prop{};
  if (!XGetWMName(d, w, &prop) || !prop.value) return {};
  char** list = nullptr;
  int count = 0;
  // Conversion errors are negative codes; on one, the raw property bytes are used and utf8_lossy
  // repairs them.
  if (Xutf8TextPropertyToTextList(d, &prop, &list, &count) >= Success && list) {
    if (count > 0 && list[0]) title = list[0];
    XFreeStringList(list);
  } else {
    title.assign(reinterpret_cast<const char*>(prop.value), prop.nitems);
  }
  XFree(prop.value);
  return utf8_lossy(title);
}

// A file that cannot be opened reads as an empty string.
std::string read_proc_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// readlink adds no NUL and cuts long targets, so a result that fills the buffer is treated as
// possibly cut. Example: a 300-byte target fills 256 bytes, then fits in 512.
std::optional<std::string> read_link(const std::string& path) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<std::size_t>(n));
    buffer.resize(buffer.size() * 2);  // the target may have been cut: read it again, larger
  }
}

std::string process_name(std::uint32_t pid) {
  // PID 0 means the window had no _NET_WM_PID; its process name is empty.
  if (pid == 0) return {};
  const std::string proc = "/proc/" + std::to_string(pid);
  return process_display_name(read_link(proc + "/exe"), read_proc_file(proc + "/cmdline"),
                              read_proc_file(proc + "/comm"));
}

}  // namespace

std::vector<ClientWindow> titled_client_windows(Display* d) {
  const Window root = DefaultRootWindow(d);
  const auto clients = property_longs(d, root, intern_atom(d, "_NET_CLIENT_LIST"), XA_WINDOW);
  const Atom pid_atom = intern_atom(d, "_NET_WM_PID");
  std::vector<ClientWindow> out;
  for (unsigned long id : clients) {
    const Window w = static_cast<Window>(id);
    std::string title(trim_unicode_space(window_title(d, w)));
    if (title.empty()) continue;
    const auto pid_items = property_longs(d, w, pid_atom, XA_CARDINAL);
    ClientWindow client;
    client.id = w;
    // Only the first item is read.
    client.info.pid = pid_items.empty() ? 0 : static_cast<std::uint32_t>(pid_items[0]);
    client.info.process = process_name(client.info.pid);
    client.info.title = std::move(title);
    out.push_back(std::move(client));
  }
  return out;
}

WindowList read_window_list(std::size_t max) {
  PrivateDisplay display;
  if (!display) return {kDesktopCommandFailed, {}};
  WindowList list;
  for (ClientWindow& c : titled_client_windows(display.get())) {
    // The full list is built first, then cut at max.
    if (list.windows.size() >= max) break;
    list.windows.push_back(std::move(c.info));
  }
  return list;
}

}  // namespace cv::commands
