// Where the page may go: its own origin stays in the view, the user's navigations to web,
// mail and phone addresses open outside, everything else is dropped.
#include "host/webview/navigation_rule.h"

#include <gtest/gtest.h>

using cv::host::judge_navigation;
using cv::host::NavigationVerdict;

TEST(NavigationRule, OwnPagesStayTheUsersLinksOpenOutsideTheRestIsDropped) {
  constexpr const char* origin = "https://corvane.localhost";
  struct Case {
    const char* url;
    bool user;
    NavigationVerdict verdict;
  };
  const Case cases[] = {
      {"https://corvane.localhost", false, NavigationVerdict::stay},
      {"https://corvane.localhost/", false, NavigationVerdict::stay},
      {"https://corvane.localhost/index.html?x#y", true, NavigationVerdict::stay},
      {"https://corvane.localhost#top", false, NavigationVerdict::stay},
      // Another host that merely starts like the origin.
      {"https://corvane.localhost.evil.example/", true, NavigationVerdict::open_outside},
      {"https://corvane.localhost.evil.example/", false, NavigationVerdict::drop},
      {"https://example.com/docs", true, NavigationVerdict::open_outside},
      {"http://example.com", true, NavigationVerdict::open_outside},
      {"mailto:someone@example.com", true, NavigationVerdict::open_outside},
      {"tel:+62211234", true, NavigationVerdict::open_outside},
      // Without the user's gesture nothing opens outside.
      {"https://example.com/docs", false, NavigationVerdict::drop},
      // Outside the opener's scope nothing opens, gesture or not.
      {"file:///C:/Windows/System32/calc.exe", true, NavigationVerdict::drop},
      {"javascript:alert(1)", true, NavigationVerdict::drop},
      {"about:blank", true, NavigationVerdict::drop},
      {"ms-settings:privacy", true, NavigationVerdict::drop},
  };
  for (const Case& c : cases) EXPECT_EQ(judge_navigation(c.url, origin, c.user), c.verdict) << c.url << " user=" << c.user;
}
