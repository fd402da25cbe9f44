#pragma once
// What the host does when a process of the web engine dies. A dead page process leaves
// the control alive: the page is loaded again. A dead browser process (WebView2's) leaves
// the control dead: a new control is made and the page loaded in it. Either happens only
// if the last recovery is a while ago, so an engine that dies at once again is left alone
// instead of being restarted in a loop.
#include <chrono>
#include <optional>

namespace cv::host {

enum class EngineFailure { page_process, browser_process, other };
enum class EngineRecovery { none, reload_page, new_view };

using EngineClock = std::chrono::steady_clock;

// Decides, and notes `now` in `last_recovery` when it recovers.
EngineRecovery recovery_for(EngineFailure failure, std::optional<EngineClock::time_point>& last_recovery,
                            EngineClock::time_point now, std::chrono::seconds quiet);

}  // namespace cv::host
