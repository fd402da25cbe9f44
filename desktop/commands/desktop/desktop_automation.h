#pragma once
// The platform half of the desktop commands. The portable bodies validate the model's
// arguments and build these plain records; the platform files grab, list and send input.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace cv::commands {

struct WindowInfo {
  std::uint32_t pid = 0;
  std::string process;
  std::string title;
};

// `error` is empty on success.
struct ScreenGrab {
  std::string error;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct WindowList {
  std::string error;
  std::vector<WindowInfo> windows;
};

enum class DesktopActionKind { focus, move, click, type, keys };

// One validated desktop_input call. `window` empty means no window is brought forward.
struct DesktopRequest {
  DesktopActionKind kind = DesktopActionKind::focus;
  std::string window;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string text;
  std::string keys;
};

inline constexpr std::size_t kMaxWindowEntries = 120;
inline constexpr std::size_t kMaxTypeTextBytes = 20000;

inline constexpr const char* kWindowNotFound = "Jendela tidak ditemukan.";
inline constexpr const char* kDesktopCommandFailed = "Perintah desktop gagal.";

// Writes a PNG of the whole (virtual) screen to `png`.
ScreenGrab grab_screen_png(const std::filesystem::path& png);
// Titled top-level windows, at most `max`, in the platform's listing order.
WindowList read_window_list(std::size_t max);
// Focuses `request.window` (when set) and performs the action. Returns an error text,
// empty on success.
std::string perform_desktop_request(const DesktopRequest& request);

}  // namespace cv::commands
