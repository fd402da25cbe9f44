/*
 * Fetches one address over libcurl, following redirects by hand, and returns the body of the final
 * 2xx answer or a failure as text. run drives each attempt: it re-checks the address, resets and
 * configures the one easy handle, and shares a fresh Transfer with on_data and on_progress, which
 * keep the body, enforce the byte cap and end the request once it runs past time_bound_s. Only the
 * start time carries across redirects. fetch_text and download_file wrap run, differing in the
 * result type and in passing DownloadEvents.
 */
#include "host/updater/update_fetch.h"

#include "host/updater/curl_library.h"

#include <chrono>
#include <memory>
#include <mutex>

namespace cv::updater {
namespace {

// libcurl's global setup is process-wide, so it runs once across all threads and calls.
void global_init_once(const CurlLibrary& api) {
  static std::once_flag once;
  std::call_once(once, [&] { api.global_init(CURL_GLOBAL_DEFAULT); });
}

using Clock = std::chrono::steady_clock;

struct Transfer {
  const CurlLibrary* api = nullptr;
  CURL* curl = nullptr;
  const FetchLimits* limits = nullptr;
  const DownloadEvents* events = nullptr;
  Clock::time_point began;  // of the first request: redirects count against the same bound
  std::vector<std::uint8_t> body;
  bool started = false;
  bool over_cap = false;
  std::optional<std::uint64_t> content_length;
  long out_of_time_s = 0;  // the bound that ended the request, when one did
};

long response_code(const CurlLibrary& api, CURL* curl) {
  long code = 0;
  api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &code);
  return code;
}

void announce_start(Transfer& t) {
  if (t.started) return;
  t.started = true;
  // libcurl reports -1 while the length is unknown; content_length then stays empty and the time
  // bound falls back to max_total_s.
  curl_off_t length = -1;
  t.api->easy_getinfo(t.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (length >= 0) t.content_length = static_cast<std::uint64_t>(length);
  if (!t.events || !t.events->started) return;
  t.events->started(t.content_length);
}

size_t on_data(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t n = size * count;
  const long code = response_code(*t.api, t.curl);
  if (code < 200 || code >= 300) return n;  // the body of a redirect or an error: not kept
  // A max_bytes of 0 means no cap. Setting over_cap lets run report the size instead of the
  // generic write error.
  if (t.limits->max_bytes && t.body.size() + n > t.limits->max_bytes) {
    t.over_cap = true;
    return 0;  // makes libcurl stop with a write error
  }
  announce_start(t);
  t.body.insert(t.body.end(), data, data + n);
  if (t.events && t.events->chunk) t.events->chunk(n);
  return n;
}

// Called by libcurl about once a second even while nothing arrives: ends the request once it
// has run past its time bound.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& t = *static_cast<Transfer*>(user);
  // Recomputed on each call because content_length is set only when the first 2xx chunk arrives;
  // until then the bound is max_total_s.
  const long bound = time_bound_s(*t.limits, t.content_length);
  if (bound == 0 || Clock::now() - t.began < std::chrono::seconds(bound)) return 0;
  t.out_of_time_s = bound;
  return 1;  // makes libcurl stop with CURLE_ABORTED_BY_CALLBACK
}

std::string duration_text(long seconds) {
  if (seconds < 120) return std::to_string(seconds) + " seconds";
  // From 120 seconds on, minutes rounded up: 4455 gives (4455 + 59) / 60 = 75 minutes.
  return std::to_string((seconds + 59) / 60) + " minutes";
}

std::variant<std::vector<std::uint8_t>, std::string> run(const std::string& first_url, const FetchLimits& limits,
                                                          const DownloadEvents* events) {
  const CurlLibrary* api = curl_library();
  if (!api) return std::string("the network library (libcurl) could not be loaded");
  global_init_once(*api);
  std::unique_ptr<CURL, void (*)(CURL*)> curl(api->easy_init(), api->easy_cleanup);
  if (!curl) return std::string("the network library could not be initialised");

  std::string url = first_url;
  const Clock::time_point began = Clock::now();
  for (int redirects = 0;; ++redirects) {
    if (auto refused = check_address(url, limits.rule)) return *refused;
    Transfer t{api, curl.get(), &limits, events, began};
    char error_buffer[CURL_ERROR_SIZE] = "";
    CURL* c = curl.get();
    // Reset on each attempt so no option from the previous address lingers; the pointers set below
    // (t, error_buffer) live only for this iteration.
    api->easy_reset(c);
    api->easy_setopt(c, CURLOPT_URL, url.c_str());
    api->easy_setopt(c, CURLOPT_PROTOCOLS_STR, limits.rule.allow_loopback_http ? "https,http" : "https");
    // Redirects come back as 3xx answers, so the loop can pass each new address through
    // check_address.
    api->easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    api->easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    api->easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    api->easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    api->easy_setopt(c, CURLOPT_CONNECTTIMEOUT, limits.connect_timeout_s);
    api->easy_setopt(c, CURLOPT_TIMEOUT, limits.total_timeout_s);
    api->easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.low_speed_bytes);
    api->easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.low_speed_time_s);
    // With a cap set, libcurl can refuse early when the announced length is already too large.
    if (limits.max_bytes) api->easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
    api->easy_setopt(c, CURLOPT_USERAGENT, "Corvane Studio updater");
    api->easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
    api->easy_setopt(c, CURLOPT_WRITEDATA, &t);
    api->easy_setopt(c, CURLOPT_ERRORBUFFER, error_buffer);
    api->easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
    api->easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    api->easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode result = api->easy_perform(c);
    // Checked before result, since an over-cap or timed-out request also ends in a write or abort
    // error.
    if (t.over_cap || result == CURLE_FILESIZE_EXCEEDED)
      return "the answer from " + url + " is larger than " + std::to_string(limits.max_bytes) + " bytes";
    if (t.out_of_time_s)
      return "it did not finish within " + duration_text(t.out_of_time_s) +
             " (the connection is too slow); check for updates to try again";
    if (result != CURLE_OK) {
      const std::string detail = error_buffer[0] ? error_buffer : api->easy_strerror(result);
      return "request to " + url + " failed: " + detail;
    }
    const long code = response_code(*api, c);
    if (code >= 300 && code < 400) {
      char* next = nullptr;
      api->easy_getinfo(c, CURLINFO_REDIRECT_URL, &next);
      if (!next) return "redirect without a location from " + url;
      // With max_redirects 5, the sixth 3xx (redirects already 5) is refused, so at most five are
      // followed.
      if (redirects + 1 > limits.max_redirects) return "too many redirects from " + first_url;
      // Copied into url because next points into memory owned by the handle.
      url = next;
      continue;
    }
    if (code < 200 || code >= 300) return "the server answered " + std::to_string(code) + " for " + url;
    announce_start(t);  // an empty body still starts and finishes
    return std::move(t.body);
  }
}

}  // namespace

long time_bound_s(const FetchLimits& limits, std::optional<std::uint64_t> content_length) {
  // A rate of 0 also selects max_total_s, which keeps the division below from dividing by zero.
  if (!content_length || limits.min_average_bytes_per_s == 0) return limits.max_total_s;
  const std::uint64_t rate = limits.min_average_bytes_per_s;
  // With the download limits, a 36,000,000-byte length at 8192 B/s needs ceil(36000000 / 8192) =
  // 4395 s plus 60 s grace, 4455 s, which is under the 7200 s ceiling.
  const std::uint64_t needed = static_cast<std::uint64_t>(limits.average_grace_s) + (*content_length + rate - 1) / rate;
  if (limits.max_total_s > 0 && needed > static_cast<std::uint64_t>(limits.max_total_s)) return limits.max_total_s;
  return static_cast<long>(needed);
}

std::variant<std::string, std::string> fetch_text(const std::string& url, const FetchLimits& limits) {
  auto result = run(url, limits, nullptr);
  // Both alternatives are std::string, so the index must be named explicitly; index 1 is the
  // failure, matching fetch_error.
  if (auto* error = fetch_error(result)) return std::variant<std::string, std::string>(std::in_place_index<1>, *error);
  const auto& bytes = std::get<0>(result);
  return std::variant<std::string, std::string>(std::in_place_index<0>, std::string(bytes.begin(), bytes.end()));
}

std::variant<std::vector<std::uint8_t>, std::string> download_file(const std::string& url, const FetchLimits& limits,
                                                                   const DownloadEvents& events) {
  return run(url, limits, &events);
}

}  // namespace cv::updater
