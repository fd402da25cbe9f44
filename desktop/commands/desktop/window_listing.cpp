// list_windows: the titled top-level windows with their process, at most 120.
#include "commands/command_bodies.h"
#include "commands/desktop/desktop_automation.h"

namespace cv::commands {

// Turns the platform list into a JSON array of pid, process and title objects, or a failure
// carrying the platform's error text. The index check keeps the cap even if a platform returns
// more than asked.
CommandOutcome list_windows() {
  WindowList list = read_window_list(kMaxWindowEntries);
  if (!list.error.empty()) return CommandOutcome::failure(list.error);
  Json result = Json::array();
  for (std::size_t i = 0; i < list.windows.size() && i < kMaxWindowEntries; ++i) {
    const WindowInfo& w = list.windows[i];
    Json entry = Json::object();
    entry["pid"] = w.pid;
    entry["process"] = w.process;
    entry["title"] = w.title;
    result.push_back(std::move(entry));
  }
  return CommandOutcome::success(std::move(result));
}

}  // namespace cv::commands
