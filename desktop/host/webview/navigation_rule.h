#pragma once
// Where the page may go. The app's own pages load in the view; a navigation the user
// started (a clicked link, window.open after a click) to a web, mail or phone address
// opens with the system instead; everything else is dropped.
#include <string_view>

namespace cv::host {

enum class NavigationVerdict { stay, open_outside, drop };

// True for `origin` itself and the addresses beneath it ("/", "?" or "#" next).
bool is_app_address(std::string_view url, std::string_view origin);

NavigationVerdict judge_navigation(std::string_view url, std::string_view origin, bool user_initiated);

}  // namespace cv::host
