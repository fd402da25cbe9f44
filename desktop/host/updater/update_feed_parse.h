#pragma once
// The update feed: one JSON object at the configured endpoint.
//   {"version": "0.3.0", "notes": "...", "pub_date": "2026-12-01T09:00:00Z",
//    "platforms": {"linux-x86_64":   {"url": "https://...", "signature": "<Base64 .minisig>"},
//                  "windows-x86_64": {"url": "https://...", "signature": "..."}}}
// "notes" and "pub_date" may be absent; an update is offered only when "version" is newer
// than the running one, and then the running target must be listed.
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace cv::updater {

struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string date;
  std::string target;
  std::string url;
  std::string signature;  // Base64 of the whole minisign signature file
};

struct AddressRule {
  // Test builds only: plain http to the loopback address (the fake service).
  bool allow_loopback_http = false;
};

// nullopt when the address may be fetched: https, or http on loopback when the rule allows.
std::optional<std::string> check_address(std::string_view url, const AddressRule& rule);

// The offer (or none when nothing newer is offered), or the feed's fault as text.
using FeedResult = std::variant<std::optional<UpdateOffer>, std::string>;
FeedResult evaluate_feed(std::string_view body, std::string_view running_version, std::string_view target,
                         const AddressRule& rule);

}  // namespace cv::updater
