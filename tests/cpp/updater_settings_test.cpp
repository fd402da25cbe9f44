// What the updater is set up with: bounded requests always, the environment's feed and key
// only in a test build and only when asked for.
#include "host/updater/update_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

cv::config::AppConfig config() {
  cv::config::AppConfig c = cv::config::buildContext();
  c.update_endpoint = "https://updates.example/updates/latest.json";
  c.update_public_key = "configured-key";
  return c;
}

}  // namespace

TEST(UpdaterSettings, RequestsAreAlwaysBounded) {
  unsetenv("CORVANE_UPDATE_ENDPOINT");
  unsetenv("CORVANE_UPDATE_PUBKEY");
  const auto s = cv::updater::updater_settings(config());
  EXPECT_EQ(s.endpoint, "https://updates.example/updates/latest.json");
  EXPECT_EQ(s.public_key, "configured-key");
  EXPECT_EQ(s.target, "linux-x86_64");
  EXPECT_FALSE(s.feed.rule.allow_loopback_http);
  // A stalled check must end: connect and whole-request limits on the feed, a speed floor
  // on both, and size caps.
  EXPECT_GT(s.feed.connect_timeout_s, 0);
  EXPECT_GT(s.feed.total_timeout_s, 0);
  for (const auto* l : {&s.feed, &s.download}) {
    EXPECT_GT(l->connect_timeout_s, 0);
    EXPECT_GT(l->low_speed_bytes, 0);
    EXPECT_GT(l->low_speed_time_s, 0);
    EXPECT_GT(l->max_bytes, 0u);
    EXPECT_EQ(l->max_redirects, 5);
  }
}

TEST(UpdaterSettings, OnlyATestBuildTakesTheFeedAndKeyFromTheEnvironment) {
  setenv("CORVANE_UPDATE_ENDPOINT", "http://127.0.0.1:9/updates/latest.json", 1);
  setenv("CORVANE_UPDATE_PUBKEY", "test-key", 1);
  const auto s = cv::updater::updater_settings(config());
  unsetenv("CORVANE_UPDATE_ENDPOINT");
  unsetenv("CORVANE_UPDATE_PUBKEY");
#ifdef CV_TEST_BUILD
  EXPECT_EQ(s.endpoint, "http://127.0.0.1:9/updates/latest.json");
  EXPECT_EQ(s.public_key, "test-key");
  EXPECT_TRUE(s.feed.rule.allow_loopback_http);
  EXPECT_TRUE(s.download.rule.allow_loopback_http);
  EXPECT_LE(s.feed.total_timeout_s, 10);
#else
  // A release build: another key would defeat the signature, another feed would choose
  // what is offered.
  EXPECT_EQ(s.endpoint, "https://updates.example/updates/latest.json");
  EXPECT_EQ(s.public_key, "configured-key");
  EXPECT_FALSE(s.feed.rule.allow_loopback_http);
#endif
}
