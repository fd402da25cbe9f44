#pragma once
// Semantic versions ("1.4.0", "2.0.0-rc.1+build.5") and their precedence: an offered
// update counts only when it is strictly newer than the running version.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cv::updater {

struct SemVer {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
};

// nullopt unless the text is a whole, strict version (no leading "v", no leading zeros).
std::optional<SemVer> parse_semver(std::string_view text);

// <0, 0, >0 by precedence; build metadata is ignored.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace cv::updater
