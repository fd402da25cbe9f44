// What the host does when a web engine process dies: a dead page is reloaded, a dead
// browser process gets a new view, and neither is retried while the engine keeps dying.
#include "host/webview/engine_recovery.h"

#include <gtest/gtest.h>

using cv::host::EngineClock;
using cv::host::EngineFailure;
using cv::host::EngineRecovery;
using cv::host::recovery_for;

namespace {

constexpr std::chrono::seconds kQuiet{5};

}  // namespace

TEST(EngineRecovery, EachFailureKindHasItsRecovery) {
  struct Case {
    EngineFailure failure;
    EngineRecovery recovery;
  };
  for (const Case c : {Case{EngineFailure::page_process, EngineRecovery::reload_page},
                       Case{EngineFailure::browser_process, EngineRecovery::new_view},
                       Case{EngineFailure::other, EngineRecovery::none}}) {
    std::optional<EngineClock::time_point> last;
    EXPECT_EQ(recovery_for(c.failure, last, EngineClock::now(), kQuiet), c.recovery) << static_cast<int>(c.failure);
    EXPECT_EQ(last.has_value(), c.recovery != EngineRecovery::none);
  }
}

TEST(EngineRecovery, AnEngineThatDiesAgainAtOnceIsLeftAloneThenRecoveredLater) {
  const auto start = EngineClock::now();
  std::optional<EngineClock::time_point> last;
  EXPECT_EQ(recovery_for(EngineFailure::browser_process, last, start, kQuiet), EngineRecovery::new_view);
  // The new view's browser dies too, and its page: neither is restarted in a loop.
  EXPECT_EQ(recovery_for(EngineFailure::browser_process, last, start + std::chrono::seconds(1), kQuiet),
            EngineRecovery::none);
  EXPECT_EQ(recovery_for(EngineFailure::page_process, last, start + std::chrono::seconds(4), kQuiet),
            EngineRecovery::none);
  // A failure that was not recovered does not move the quiet period on.
  EXPECT_EQ(recovery_for(EngineFailure::page_process, last, start + kQuiet, kQuiet), EngineRecovery::reload_page);
  EXPECT_EQ(recovery_for(EngineFailure::other, last, start + 3 * kQuiet, kQuiet), EngineRecovery::none);
  EXPECT_EQ(*last, start + kQuiet);
}
