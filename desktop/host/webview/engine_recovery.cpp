/*
 * Rate-limits crash recovery: it refuses within `quiet` of the last recovery, and a refusal leaves
 * the stored time as it was.
 */
#include "host/webview/engine_recovery.h"

namespace cv::host {

EngineRecovery recovery_for(EngineFailure failure, std::optional<EngineClock::time_point>& last_recovery,
                            EngineClock::time_point now, std::chrono::seconds quiet) {
  if (failure == EngineFailure::other) return EngineRecovery::none;
  // With quiet 5s and the last recovery at 0s, a crash at 3s gets none and one at 6s recovers.
  if (last_recovery && now - *last_recovery < quiet) return EngineRecovery::none;
  last_recovery = now;
  return failure == EngineFailure::page_process ? EngineRecovery::reload_page : EngineRecovery::new_view;
}

}  // namespace cv::host
