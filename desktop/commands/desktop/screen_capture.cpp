// screen_capture: a PNG of the whole screen in the screenshots folder, named by the
// current Unix time in milliseconds (two captures in one millisecond share the name).
#include "base/fs_path_text.h"
#include "commands/command_bodies.h"
#include "commands/desktop/desktop_automation.h"
#include "config/app_paths.h"

#include <chrono>
#include <system_error>

namespace cv::commands {

CommandOutcome screen_capture() {
  const auto dir = cv::paths::screenshots_dir();
  if (!dir) return CommandOutcome::failure("unknown path");
  std::error_code ec;
  std::filesystem::create_directories(*dir, ec);
  if (ec) return CommandOutcome::failure(os_error_text(ec.value()));

  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  const std::filesystem::path file = *dir / ("shot-" + std::to_string(ms < 0 ? 0 : ms) + ".png");

  const ScreenGrab grab = grab_screen_png(file);
  if (!grab.error.empty()) return CommandOutcome::failure(grab.error);
  Json result = Json::object();
  result["path"] = path_as_text(file);
  result["width"] = grab.width;
  result["height"] = grab.height;
  return CommandOutcome::success(std::move(result));
}

}  // namespace cv::commands
