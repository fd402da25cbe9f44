// An update check in a build without an update key: it fails at once with its own text and
// sends no request (nothing it found could be installed).
#include "host/updater/update_check.h"

#include <gtest/gtest.h>

#include <poll.h>

#include "loopback_listener.h"

namespace {

// A listener that never accepts: a connection shows only as one waiting on it.
class CountingListener {
 public:
  std::string url() const { return listener_.url("/updates/latest.json"); }
  bool connected() const {
    pollfd p{listener_.fd(), POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }

 private:
  cv::test_support::LoopbackListener listener_{4};
};

cv::updater::UpdaterSettings settings_for(const std::string& endpoint, const std::string& key) {
  cv::updater::UpdaterSettings s;
  s.endpoint = endpoint;
  s.public_key = key;
  s.running_version = "0.2.0";
  s.target = "linux-x86_64";
  s.feed.rule.allow_loopback_http = true;
  s.feed.connect_timeout_s = 30;
  s.feed.total_timeout_s = 1;  // the listener never answers: a request would time out
  return s;
}

}  // namespace

TEST(UpdateCheck, AKeylessBuildFailsAtOnceWithoutARequest) {
  CountingListener listener;
  auto result = cv::updater::check_feed(settings_for(listener.url(), ""));
  ASSERT_EQ(result.index(), 1u);
  EXPECT_EQ(std::get<1>(result), "this build has no update key");
  EXPECT_FALSE(listener.connected()) << "no request was sent";

  // The same check with a key does ask the feed (here it fails: nobody answers).
  auto keyed = cv::updater::check_feed(settings_for(listener.url(), "a-key"));
  ASSERT_EQ(keyed.index(), 1u);
  EXPECT_NE(std::get<1>(keyed).find("the update check failed"), std::string::npos) << std::get<1>(keyed);
  EXPECT_TRUE(listener.connected());
}
