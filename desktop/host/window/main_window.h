#pragma once
// The one window: frameless, dark before the page paints, hosting the web view. The frame
// only wires events; the bridge, the services and the window-state file do the work.
#include "config/app_config.h"
#include "host/bridge/bridge.h"
#include "host/webview/web_view.h"
#include "host/window/window_state.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <functional>
#include <memory>
#include <string>

class wxWebView;

namespace cv::host {

// The app event by which the page says its theme, at start and on every switch.
inline constexpr const char* kPageThemeEvent = "cv://page-theme";

class MainWindow;

// What the window takes from the host's services, handed in by the shell: the window
// names none of them itself.
struct WindowServices {
  // The services the page may call on this window; built before the start page loads.
  std::function<ServiceHandler(MainWindow&)> table;
  // A user-initiated request to open an outside address (link click, window.open).
  std::function<void(const std::string& url)> open_outside;
  // A close request went to the page: its answer is now awaited.
  std::function<void(MainWindow&)> close_handed_to_page;
};

class MainWindow : public wxFrame {
 public:
  MainWindow(const config::AppConfig& config, WindowServices services);

  // False when the web view could not be created; failure() then says why, where known.
  bool ok() const { return web_view_ != nullptr; }
  const std::string& failure() const { return failure_; }
  Bridge& bridge() { return *bridge_; }
  wxWebView* web_view() const { return web_view_; }
  const config::AppConfig& config() const { return config_; }

  void show_and_restore();  // applies the saved placement, then shows
  void reveal();            // show, un-minimize, raise, focus
  void request_close();     // as the window manager's close would
  void destroy_window();    // writes the state and closes without asking the page
  void toggle_maximize();
  void start_dragging();
  void save_state();
  // The page's theme ("light" or anything else for dark): the resize border takes its colour.
  void follow_page_theme(const std::string& theme);

 private:
  WebViewHooks view_hooks();
  // The engine behind the view died for good: a new view takes its place, with the page.
  void renew_web_view();
  void on_close(wxCloseEvent& event);
  void on_size(wxSizeEvent& event);
  void on_move(wxMoveEvent& event);
  bool in_normal_state() const;
  void on_border_mouse(wxMouseEvent& event);
  void update_border();

  config::AppConfig config_;
  WindowServices services_;
  wxPanel* border_ = nullptr;
  wxWebView* web_view_ = nullptr;
  std::string failure_;
  std::unique_ptr<Bridge> bridge_;
  // The restored placement, saved with a maximized window, and the one before it (see
  // save_state).
  wxPoint normal_position_;
  wxSize normal_size_;
  wxPoint earlier_position_;
  wxSize earlier_size_;
  bool state_saved_ = false;
};

}  // namespace cv::host
