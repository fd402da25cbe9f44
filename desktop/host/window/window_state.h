#pragma once
// The window placement kept across runs in ".window-state.json": one record per window label.
// The file is the host's alone; the interface can neither read nor change it.
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace cv::host {

struct WindowState {
  int width = 0;   // physical pixels
  int height = 0;
  int x = 0;       // outer position, physical pixels
  int y = 0;
  int prev_x = 0;  // position before the window was maximized
  int prev_y = 0;
  bool maximized = false;
  bool visible = true;  // recorded only: the host always shows the window when it applies a state,
                        // so quitting while hidden to the tray never starts the app invisible
  bool decorated = false;
  bool fullscreen = false;
};

using WindowStates = std::map<std::string, WindowState, std::less<>>;

// Records that lack a key or hold a value of the wrong type are left out; text that is not a
// JSON object gives no records. Never throws.
WindowStates parse_window_states(std::string_view json);
std::string serialize_window_states(const WindowStates& states);

// An unreadable or corrupt file reads as no saved state.
WindowStates read_window_states(const std::filesystem::path& file);
// Atomic replace; creates the folder. Returns the error text on failure.
std::optional<std::string> write_window_states(const std::filesystem::path& file,
                                               const WindowStates& states);

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Monitor {
  Rect work_area;  // the monitor minus task bars and docks
  bool primary = false;
};

// Puts a restored placement back where the user can reach it. A window whose title strip is
// not visible enough on any monitor (a monitor unplugged since, a changed layout) is centred
// on the primary monitor; a window larger than its monitor's work area is shrunk to it. With
// no monitors known the state is returned as it is.
WindowState fit_onto_monitors(WindowState state, std::span<const Monitor> monitors);

}  // namespace cv::host
