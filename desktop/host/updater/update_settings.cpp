#include "host/updater/update_settings.h"

#include <cstdlib>

namespace cv::updater {
namespace {

constexpr std::uint64_t kFeedCap = 1 << 20;                 // 1 MiB of JSON is far more than a feed needs
constexpr std::uint64_t kDownloadCap = 512ull << 20;        // the executable is a few tens of MiB

// Test builds read the fake service's address and key from the environment, with short
// time-outs (still roomy enough for a busy machine with two cores). A release build has no such door: another key would defeat the signature, and
// another feed would let someone else choose what is offered.
void apply_test_overrides([[maybe_unused]] UpdaterSettings& s) {
#ifdef CV_TEST_BUILD
  const char* endpoint = std::getenv("CORVANE_UPDATE_ENDPOINT");
  const char* key = std::getenv("CORVANE_UPDATE_PUBKEY");
  if (key && *key) s.public_key = key;
  if (!endpoint || !*endpoint) return;
  s.endpoint = endpoint;
  for (FetchLimits* l : {&s.feed, &s.download}) {
    l->rule.allow_loopback_http = true;
    l->connect_timeout_s = 10;
    l->low_speed_time_s = 5;
  }
  s.feed.total_timeout_s = 10;
#endif
}

}  // namespace

UpdaterSettings updater_settings(const config::AppConfig& config) {
  UpdaterSettings s;
  s.endpoint = config.update_endpoint;
  s.public_key = config.update_public_key;
  s.running_version = config.version;
  s.target = running_target();
  s.feed.connect_timeout_s = 10;
  s.feed.total_timeout_s = 30;
  s.feed.low_speed_time_s = 15;
  s.feed.max_bytes = kFeedCap;
  s.download.connect_timeout_s = 15;
  // Large files on slow links: no fixed time-out, but a speed floor and a bound on the whole
  // download, 8 KiB/s on average over the announced length (about 75 minutes for a 36 MB
  // executable) and never more than two hours.
  s.download.total_timeout_s = 0;
  s.download.low_speed_bytes = 1024;
  s.download.low_speed_time_s = 30;
  s.download.min_average_bytes_per_s = 8 * 1024;
  s.download.average_grace_s = 60;
  s.download.max_total_s = 2 * 60 * 60;
  s.download.max_bytes = kDownloadCap;
  apply_test_overrides(s);
  return s;
}

}  // namespace cv::updater
