// desktop_input on X11: the target window is raised through the window manager, then the
// pointer and keyboard are driven through XTest on a private connection.
#include "commands/desktop/desktop_automation.h"
#include "commands/desktop/desktop_clipboard.h"
#include "commands/desktop/key_notation.h"
#include "commands/desktop/window_title_match.h"
#include "commands/desktop/x11_client_windows.h"
#include "commands/desktop/x11_key_input.h"

#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace cv::commands {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kAfterFocus{220};
constexpr milliseconds kBeforeClick{60};
constexpr milliseconds kBeforePaste{120};
// How long the window manager may take beyond the pause to report the window active.
constexpr milliseconds kActivationGrace{1000};

Window active_window(Display* d) {
  const auto items = property_longs(d, DefaultRootWindow(d), intern_atom(d, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
  return items.empty() ? None : static_cast<Window>(items[0]);
}

// Brings the first window whose title is like "*{title}*" to the front and checks that it
// got there, so that input never lands in some other window.
bool focus_window(Display* d, const std::string& title) {
  Window target = None;
  for (const ClientWindow& c : titled_client_windows(d)) {
    if (title_matches_window(c.info.title, title)) {
      target = c.id;
      break;
    }
  }
  if (target == None) return false;

  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = target;
  event.xclient.message_type = intern_atom(d, "_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // request from a pager/tool: honoured without focus-stealing checks
  event.xclient.data.l[1] = CurrentTime;
  event.xclient.data.l[2] = static_cast<long>(active_window(d));
  XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XSync(d, False);
  std::this_thread::sleep_for(kAfterFocus);

  const auto deadline = std::chrono::steady_clock::now() + kActivationGrace;
  while (active_window(d) != target) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return true;
}

// The protocol carries 16-bit coordinates: a point off the screen is brought to its
// nearest edge here, where it would otherwise wrap around to somewhere else entirely.
void move_pointer(Display* d, std::int32_t x, std::int32_t y) {
  const int screen = DefaultScreen(d);
  const std::int32_t right = std::max(DisplayWidth(d, screen) - 1, 0);
  const std::int32_t bottom = std::max(DisplayHeight(d, screen) - 1, 0);
  XTestFakeMotionEvent(d, screen, std::clamp(x, 0, right), std::clamp(y, 0, bottom), CurrentTime);
  XSync(d, False);
}

}  // namespace

std::string perform_desktop_request(const DesktopRequest& request) {
  // The key notation is read in full before anything reaches the desktop.
  KeyNotation keys;
  if (request.kind == DesktopActionKind::keys) {
    keys = parse_key_notation(request.keys);
    if (!keys.error.empty()) return keys.error;
  }

  PrivateDisplay display;
  if (!display) return kDesktopCommandFailed;
  Display* d = display.get();
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) return kDesktopCommandFailed;

  if (!request.window.empty() && !focus_window(d, request.window)) return kWindowNotFound;

  switch (request.kind) {
    case DesktopActionKind::focus:
      break;
    case DesktopActionKind::move:
      move_pointer(d, request.x, request.y);
      break;
    case DesktopActionKind::click:
      move_pointer(d, request.x, request.y);
      std::this_thread::sleep_for(kBeforeClick);
      XTestFakeButtonEvent(d, 1, True, CurrentTime);
      XTestFakeButtonEvent(d, 1, False, CurrentTime);
      XSync(d, False);
      break;
    case DesktopActionKind::type:
      if (!put_text_on_clipboard(request.text)) return kDesktopCommandFailed;
      std::this_thread::sleep_for(kBeforePaste);
      if (!send_key_strokes(d, {KeyStroke{false, true, false, {}, U'v'}})) return kDesktopCommandFailed;
      break;
    case DesktopActionKind::keys:
      if (!send_key_strokes(d, keys.strokes)) return kDesktopCommandFailed;
      break;
  }
  return {};
}

}  // namespace cv::commands
