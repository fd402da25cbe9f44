#include "host/window/tray_icon.h"

#include "host/window/app_icon.h"
#include "host/window/main_window.h"
#include "host/window/tray_click.h"

#include <wx/menu.h>
#include <wx/taskbar.h>

#include <array>

namespace cv::host {
namespace {

struct TrayItem {
  const char* id;  // nullptr: a separator
  const char* label;
};

// Indonesian only: the tray does not follow the interface language.
constexpr std::array<TrayItem, 7> kItems{{
    {"show", "Tampilkan Corvane Studio"},
    {nullptr, nullptr},
    {"new-chat", "Chat baru"},
    {"settings", "Pengaturan"},
    {"check-updates", "Periksa pembaruan"},
    {nullptr, nullptr},
    {"quit", "Keluar"},
}};

class StudioTray : public wxTaskBarIcon {
 public:
  StudioTray(MainWindow& window, std::function<void()> quit) : window_(window), quit_(std::move(quit)) {
    Bind(tray_toggle_event(), [this](wxTaskBarIconEvent&) { on_left_click(); });
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { on_menu(e.GetId()); });
  }

 protected:
  // Asked on the right button only; the left button never opens it.
  wxMenu* CreatePopupMenu() override {
    auto* menu = new wxMenu();
    for (std::size_t i = 0; i < kItems.size(); ++i) {
      if (!kItems[i].id) menu->AppendSeparator();
      else menu->Append(kFirstId + static_cast<int>(i), wxString::FromUTF8(kItems[i].label));
    }
    return menu;
  }

 private:
  static constexpr int kFirstId = wxID_HIGHEST + 100;

  void on_left_click() {
    if (!window_.IsShown() || window_.IsIconized()) return window_.reveal();
    window_.Hide();
  }

  void on_menu(int wx_id) {
    const int index = wx_id - kFirstId;
    if (index < 0 || index >= static_cast<int>(kItems.size()) || !kItems[index].id) return;
    const std::string id = kItems[index].id;
    if (id == "quit") return quit_();
    window_.reveal();  // before the page hears the command
    if (id != "show") window_.bridge().emit(kMenuEvent, id);
  }

  MainWindow& window_;
  std::function<void()> quit_;
};

StudioTray* g_tray = nullptr;

}  // namespace

std::optional<std::string> create_tray(MainWindow& window, std::function<void()> quit) {
  // wxTaskBarIcon::SetIcon succeeds even with no tray to show it in; ask first.
  if (!wxTaskBarIcon::IsAvailable()) return "no system tray is available on this desktop";
  auto* tray = new StudioTray(window, std::move(quit));
  const wxBitmapBundle icon = app_icon_bitmaps();
  if (!tray->SetIcon(icon.IsOk() ? icon : wxBitmapBundle(wxBitmap(32, 32)), wxString::FromUTF8(window.config().app_name))) {
    tray->Destroy();
    return "the tray icon could not be created";
  }
  g_tray = tray;  // lives until the process ends
  return std::nullopt;
}

bool tray_present() { return g_tray != nullptr; }

void remove_tray() {
  if (g_tray) g_tray->RemoveIcon();
}

}  // namespace cv::host
