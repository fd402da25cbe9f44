/*
 * Sorts navigations into staying in the view, opening outside or being dropped, using the app's
 * origin and whether the user started them.
 */
#include "host/webview/navigation_rule.h"

#include "host/services/opener_scope.h"

#include <string>

namespace cv::host {

bool is_app_address(std::string_view url, std::string_view origin) {
  if (!url.starts_with(origin)) return false;
  const std::string_view rest = url.substr(origin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

NavigationVerdict judge_navigation(std::string_view url, std::string_view origin, bool user_initiated) {
  if (is_app_address(url, origin)) return NavigationVerdict::stay;
  // Only a user-initiated navigation can open outside, and only when check_url_scope returns
  // false. Every other address off the origin is dropped.
  if (user_initiated && !check_url_scope(std::string(url))) return NavigationVerdict::open_outside;
  return NavigationVerdict::drop;
}

}  // namespace cv::host
