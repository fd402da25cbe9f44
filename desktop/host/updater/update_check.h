#pragma once
// One update check: the feed fetched and judged against the running build.
#include "host/updater/update_feed_parse.h"
#include "host/updater/update_settings.h"

namespace cv::updater {

inline constexpr const char* kNoUpdateKeyText = "this build has no update key";

// The offer (or none), or the failure as text. A build without an update key fails at once,
// before any request: nothing it found could ever be installed.
FeedResult check_feed(const UpdaterSettings& settings);

}  // namespace cv::updater
