/*
 * Runs one update check: no public key means no check, otherwise the feed text is fetched and
 * judged against the running version, target and rule.
 */
#include "host/updater/update_check.h"

#include "host/updater/update_fetch.h"

namespace cv::updater {

FeedResult check_feed(const UpdaterSettings& settings) {
  if (settings.public_key.empty()) return std::string(kNoUpdateKeyText);
  auto body = fetch_text(settings.endpoint, settings.feed);
  if (auto* error = fetch_error(body)) return "the update check failed: " + *error;
  return evaluate_feed(std::get<0>(body), settings.running_version, settings.target, settings.feed.rule);
}

}  // namespace cv::updater
