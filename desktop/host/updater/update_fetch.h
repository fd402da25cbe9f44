#pragma once
// HTTPS requests of the updater (libcurl): the feed and the update file. TLS is always
// verified; redirects are followed by hand so each new address passes the same check
// (https only, at most five). Both requests are bounded in size and time, so a stalled
// server ends as a failure rather than a check that never finishes.
#include "host/updater/update_feed_parse.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cv::updater {

struct FetchLimits {
  AddressRule rule;
  long connect_timeout_s = 10;
  long total_timeout_s = 0;       // 0: none (downloads are bounded by the speed floor instead)
  long low_speed_bytes = 1024;    // abort when slower than this...
  long low_speed_time_s = 30;     // ...for this long
  // A speed floor alone lets a server that drips just above it hold a download for days. The
  // whole request must end within `time_bound_s` (see below); all zero: no such bound.
  std::uint64_t min_average_bytes_per_s = 0;  // over the announced length...
  long average_grace_s = 0;                   // ...plus this much for connecting and slow starts
  long max_total_s = 0;                       // and never longer than this
  std::uint64_t max_bytes = 0;
  int max_redirects = 5;
};

// Seconds the whole request may take: the grace plus the announced length at the minimum
// average rate, at most `max_total_s`; without a length, `max_total_s`. 0: unbounded.
long time_bound_s(const FetchLimits& limits, std::optional<std::uint64_t> content_length);

struct DownloadEvents {
  std::function<void(std::optional<std::uint64_t> content_length)> started;
  std::function<void(std::uint64_t chunk_length)> chunk;
};

// The body of a 2xx answer, or the failure as text.
std::variant<std::string, std::string> fetch_text(const std::string& url, const FetchLimits& limits);
// Like fetch_text, reporting the start and every chunk as they arrive (on the calling thread).
std::variant<std::vector<std::uint8_t>, std::string> download_file(const std::string& url, const FetchLimits& limits,
                                                                   const DownloadEvents& events);

// Shortcut to say which alternative is the failure.
template <class T>
const std::string* fetch_error(const std::variant<T, std::string>& v) {
  return v.index() == 1 ? &std::get<1>(v) : nullptr;
}

}  // namespace cv::updater
