/*
 * Runs the frameless main window. The web view sits inside a panel, and the panel's visible margin
 * serves as the resize strip. A Bridge passes messages between the page and the host, always
 * sending scripts and replies to whichever web view is current. Move and size handlers keep the
 * last two geometries seen in the normal state, so save_state can recover the restored geometry of
 * a maximized window, and show_and_restore reads it back at start. Closing goes to the page when
 * it listens for close requests; otherwise destroy_window saves the state once and destroys the
 * frame.
 */
#include "host/window/main_window.h"

#include "config/app_paths.h"
#include "host/webview/web_view.h"
#include "host/window/window_chrome.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/webview.h>

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace cv::host {
namespace {

// Also the unit of the grip: on_border_mouse treats three times this, 12 pixels, from each edge as
// a resize zone.
constexpr int kBorder = 4;  // the native strip that resizes the frameless window
// The light theme's page background; the dark one is the configured window background.
constexpr unsigned kLightPageRgb = 0xf4f4f1;

// Splits 0xRRGGBB into channels; for example, 0xf4f4f1 gives red 244, green 244, blue 241.
wxColour colour_of(unsigned rgb) { return wxColour((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff); }

// One entry per display, holding its client area and whether it is the primary display;
// show_and_restore passes the list to fit_onto_monitors with the saved state.
std::vector<Monitor> current_monitors() {
  std::vector<Monitor> monitors;
  for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
    wxDisplay display(i);
    const wxRect area = display.GetClientArea();
    monitors.push_back({{area.x, area.y, area.width, area.height}, display.IsPrimary()});
  }
  return monitors;
}

}  // namespace

MainWindow::MainWindow(const config::AppConfig& config, WindowServices services)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(config.main_window.title), wxDefaultPosition, wxDefaultSize,
              wxRESIZE_BORDER | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxCLOSE_BOX | wxSYSTEM_MENU | wxCLIP_CHILDREN),
      config_(config), services_(std::move(services)) {
  const auto& wc = config_.main_window;
  const wxColour background = colour_of(wc.background_rgb);
  SetBackgroundColour(background);
  // The web view is a child of this panel, not of the frame, so the panel receives mouse events
  // only in the margin the view leaves uncovered.
  border_ = new wxPanel(this, wxID_ANY);
  border_->SetBackgroundColour(background);

  // web_view_ is read each time a script is sent, so after renew_web_view the bridge reaches the
  // new view without being rebuilt. The second callback schedules work on the wx event loop
  // through CallAfter.
  bridge_ = std::make_unique<Bridge>([this](const std::string& script) { if (web_view_) evaluate_script(web_view_, script); },
                                     [](std::function<void()> fn) { wxTheApp->CallAfter(std::move(fn)); });
  bridge_->set_reply_delivery([this](const std::string& nonce, std::uint64_t id, bool ok, std::string json_text) {
    if (web_view_) deliver_reply(web_view_, nonce, id, ok, std::move(json_text));
  });

  // The bridge must exist first, because the hooks forward into it. If this fails, failure_ holds
  // the reason and the constructor returns before any sizing, event binding or loading.
  web_view_ = create_web_view(border_, wc.background_rgb, view_hooks(), failure_);
  if (!web_view_) return;
  bridge_->set_service_handler(services_.table(*this));

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(web_view_, 1, wxEXPAND | wxALL, kBorder);
  border_->SetSizer(sizer);

  SetMinClientSize(FromDIP(wxSize(wc.min_width, wc.min_height)));
  SetClientSize(FromDIP(wxSize(wc.width, wc.height)));
  Centre();
  // Both history slots start equal, so save_state has a restored geometry even if the window never
  // moves.
  normal_position_ = earlier_position_ = GetPosition();
  normal_size_ = earlier_size_ = GetSize();

  Bind(wxEVT_CLOSE_WINDOW, &MainWindow::on_close, this);
  Bind(wxEVT_SIZE, &MainWindow::on_size, this);
  Bind(wxEVT_MOVE, &MainWindow::on_move, this);
  border_->Bind(wxEVT_LEFT_DOWN, &MainWindow::on_border_mouse, this);
  border_->Bind(wxEVT_MOTION, &MainWindow::on_border_mouse, this);
  // Loaded last, once the handlers and sizes are in place.
  load_start_page(web_view_);
}

// Each call builds a fresh set of hooks that capture this. The constructor and renew_web_view both
// use it, so a replacement view reports into the same bridge.
WebViewHooks MainWindow::view_hooks() {
  WebViewHooks hooks;
  hooks.on_message = [this](const std::string& text) { bridge_->on_message(text); };
  hooks.on_page_committed = [this] { bridge_->on_page_committed(); };
  // A crashed page listens to nothing any more: a close request then closes the window.
  hooks.on_page_gone = [this] { bridge_->on_page_committed(); };
  // When the engine process dies, the whole view is rebuilt, not just reloaded.
  hooks.on_engine_gone = [this] { renew_web_view(); };
  hooks.on_open_external = services_.open_outside;
  hooks.on_script_dialog = [this](const std::string& message, bool is_confirm) {
    wxMessageDialog box(this, wxString::FromUTF8(message), wxString::FromUTF8(config_.app_name),
                        is_confirm ? (wxOK | wxCANCEL) : wxOK);
    return box.ShowModal() == wxID_OK;
  };
  // An empty optional means the prompt was cancelled, which differs from an empty answer.
  hooks.on_script_prompt = [this](const std::string& message,
                                  const std::string& default_text) -> std::optional<std::string> {
    wxTextEntryDialog box(this, wxString::FromUTF8(message), wxString::FromUTF8(config_.app_name),
                          wxString::FromUTF8(default_text));
    if (box.ShowModal() != wxID_OK) return std::nullopt;
    return box.GetValue().utf8_string();
  };
  return hooks;
}

// If no new view can be made, the dead one stays in both the sizer and web_view_. Otherwise
// web_view_ switches first, so bridge scripts go to the new view, and the sizer slot is swapped
// before the dead view is destroyed.
void MainWindow::renew_web_view() {
  wxWebView* dead = web_view_;
  std::string failure;
  wxWebView* fresh = create_web_view(border_, config_.main_window.background_rgb, view_hooks(), failure);
  if (!fresh) {
    // The page stays blank; the user can still quit from the tray.
    std::fprintf(stderr, "the web view could not be made again: %s\n", failure.c_str());
    return;
  }
  web_view_ = fresh;
  border_->GetSizer()->Replace(dead, fresh);
  dead->Destroy();
  update_border();
  border_->Layout();
  load_start_page(fresh);
}

// A maximized saved state is first placed at its restored position (prev_x, prev_y) with the saved
// size, and only maximized after Show, so un-maximizing returns the window there. A saved width or
// height of zero or less keeps the constructor's size.
void MainWindow::show_and_restore() {
  bool maximize = false;
  if (auto file = paths::window_state_file()) {
    const WindowStates states = read_window_states(*file);
    if (auto it = states.find(config_.main_window.label); it != states.end()) {
      const auto monitors = current_monitors();
      const WindowState s = fit_onto_monitors(it->second, monitors);
      if (s.width > 0 && s.height > 0) SetSize(wxSize(s.width, s.height));
      SetPosition(wxPoint(s.maximized ? s.prev_x : s.x, s.maximized ? s.prev_y : s.y));
      normal_position_ = earlier_position_ = GetPosition();
      normal_size_ = earlier_size_ = GetSize();
      maximize = s.maximized;
    }
  }
  apply_frameless_hints(this);
  // Always shown: a state saved while hidden to the tray must not start the app invisible.
  Show();
  apply_frameless_hints(this);
  if (maximize) Maximize(true);
  update_border();
}

void MainWindow::reveal() {
  if (!IsShown()) Show();
  if (IsIconized()) Iconize(false);
  Raise();
  present_window(this);
  SetFocus();
}

// Close(false) lets on_close veto, so a listening page still gets to decide.
void MainWindow::request_close() { Close(false); }

// The state is saved before Destroy, while the frame's geometry can still be read.
void MainWindow::destroy_window() {
  save_state();
  Destroy();
}

void MainWindow::toggle_maximize() {
  Maximize(!IsMaximized());
  update_border();
}

void MainWindow::start_dragging() { begin_move_drag(this); }

// Only "light" picks the light background; any other theme picks the configured colour. Nothing is
// repainted when the colour is already set.
void MainWindow::follow_page_theme(const std::string& theme) {
  const wxColour colour = colour_of(theme == "light" ? kLightPageRgb : config_.main_window.background_rgb);
  if (!border_ || border_->GetBackgroundColour() == colour) return;
  SetBackgroundColour(colour);
  border_->SetBackgroundColour(colour);
  border_->Refresh();
}

// state_saved_ turns true only when write_window_states reports no error, so a failed write is
// tried again on the next call. Entries stored under other labels are read and written back
// unchanged.
void MainWindow::save_state() {
  if (state_saved_) return;
  auto file = paths::window_state_file();
  if (!file) return;
  WindowStates states = read_window_states(*file);
  WindowState s;
  s.maximized = IsMaximized();
  const wxPoint pos = GetPosition();
  const wxSize size = GetSize();
  // A maximized window is saved with its restored size and position, so un-maximizing after
  // the next start gives back the window the user had. Window managers move and resize a
  // window before they announce that it is maximized, so the last "normal" geometry seen may
  // be the maximized one; then the one before it is the restored one.
  const wxPoint restored_position = normal_position_ == pos ? earlier_position_ : normal_position_;
  // Example: the manager moved the window to (0,0) before maximizing, so normal_position_ equals
  // pos, and earlier_position_, say (200,150), is saved as prev.
  const wxSize restored_size = normal_size_ == size ? earlier_size_ : normal_size_;
  s.width = s.maximized ? restored_size.GetWidth() : size.GetWidth();
  s.height = s.maximized ? restored_size.GetHeight() : size.GetHeight();
  s.x = pos.x;
  s.y = pos.y;
  s.prev_x = s.maximized ? restored_position.x : pos.x;
  s.prev_y = s.maximized ? restored_position.y : pos.y;
  s.visible = IsShown();
  s.decorated = false;
  s.fullscreen = IsFullScreen();
  states[config_.main_window.label] = s;
  state_saved_ = !write_window_states(*file, states).has_value();
}

// Destroys directly when the event cannot be vetoed or when no page handler listens.
void MainWindow::on_close(wxCloseEvent& event) {
  // The page decides (hide to tray or destroy) when it listens; otherwise close proceeds.
  if (event.CanVeto() && bridge_ && bridge_->has_listener("window://close-requested")) {
    event.Veto();
    bridge_->emit("window://close-requested", nullptr);
    services_.close_handed_to_page(*this);
    return;
  }
  destroy_window();
}

// Skip lets wx's default size handling run as well. Only sizes seen in the normal state enter the
// two-slot history, and a repeated size is ignored so it does not push out the earlier one.
void MainWindow::on_size(wxSizeEvent& event) {
  event.Skip();
  if (in_normal_state()) {
    if (const wxSize size = GetSize(); size != normal_size_) {
      earlier_size_ = normal_size_;
      normal_size_ = size;
    }
  }
  update_border();
  if (bridge_) {
    const wxSize size = GetClientSize();
    bridge_->emit("window://resized", Json{{"width", size.GetWidth()}, {"height", size.GetHeight()}});
  }
}

bool MainWindow::in_normal_state() const { return !IsMaximized() && !IsIconized() && !IsFullScreen(); }

void MainWindow::on_move(wxMoveEvent& event) {
  event.Skip();
  if (!in_normal_state()) return;
  if (const wxPoint pos = GetPosition(); pos != normal_position_) {
    earlier_position_ = normal_position_;
    normal_position_ = pos;
  }
}

// The margin is 0 when maximized or fullscreen, so edge resizing is not offered there. Layout is
// redone only when the margin actually changes.
void MainWindow::update_border() {
  if (!border_ || !border_->GetSizer() || !web_view_) return;
  const int border = IsMaximized() || IsFullScreen() ? 0 : kBorder;
  if (auto* item = border_->GetSizer()->GetItem(web_view_); item && item->GetBorder() != border) {
    item->SetBorder(border);
    border_->Layout();
  }
}

// Example: on an 800 by 600 panel, the point (5, 590) is both left and bottom, so it gives
// SouthWest. A point outside every zone falls through to East.
void MainWindow::on_border_mouse(wxMouseEvent& event) {
  const wxSize size = border_->GetClientSize();
  const wxPoint p = event.GetPosition();
  const int grip = kBorder * 3;
  const bool left = p.x < grip, right = p.x >= size.x - grip, top = p.y < grip, bottom = p.y >= size.y - grip;
  ResizeEdge edge;
  wxStockCursor cursor;
  if (top && left) { edge = ResizeEdge::NorthWest; cursor = wxCURSOR_SIZENWSE; }
  else if (top && right) { edge = ResizeEdge::NorthEast; cursor = wxCURSOR_SIZENESW; }
  else if (bottom && left) { edge = ResizeEdge::SouthWest; cursor = wxCURSOR_SIZENESW; }
  else if (bottom && right) { edge = ResizeEdge::SouthEast; cursor = wxCURSOR_SIZENWSE; }
  else if (top) { edge = ResizeEdge::North; cursor = wxCURSOR_SIZENS; }
  else if (bottom) { edge = ResizeEdge::South; cursor = wxCURSOR_SIZENS; }
  else if (left) { edge = ResizeEdge::West; cursor = wxCURSOR_SIZEWE; }
  else { edge = ResizeEdge::East; cursor = wxCURSOR_SIZEWE; }
  border_->SetCursor(wxCursor(cursor));
  // A resize starts only on a press and never while maximized; motion only sets the cursor.
  if (event.LeftDown() && !IsMaximized()) begin_resize_drag(this, edge);
}

}  // namespace cv::host
