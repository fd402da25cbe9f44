/*
 * Judges an update feed's JSON text against the running build, and vets every address the updater
 * may fetch. evaluate_feed checks the feed's shape first, then compares versions with parse_semver
 * and compare_semver, and looks up the running target only when the offer is newer. The offer's
 * address goes through check_address, which update_fetch.cpp also calls before each request and
 * redirect. Failures come back as text in FeedResult's second alternative.
 */
#include "host/updater/update_feed_parse.h"

#include "host/updater/semver.h"

#include <nlohmann/json.hpp>

namespace cv::updater {
namespace {

// ASCII-only lowering, so scheme and host compare the same whatever their case; bytes outside A–Z
// pass through unchanged.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The host part of "scheme://host[:port]/...", without user info; empty when malformed.
std::string host_of(std::string_view rest) {
  const auto end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return {};  // no credentials in update addresses
  // A bracketed IPv6 literal keeps its brackets, so loopback compares as "[::1]"; an unclosed
  // bracket yields empty, which the caller reads as no host.
  if (authority.starts_with('[')) {
    const auto close = authority.find(']');
    return close == std::string_view::npos ? std::string() : lower(authority.substr(0, close + 1));
  }
  return lower(authority.substr(0, authority.find(':')));
}

}  // namespace

std::optional<std::string> check_address(std::string_view url, const AddressRule& rule) {
  // When "://" is absent, find gives npos and the substring is the whole address; the next line
  // turns that case into a failure.
  const std::string scheme = lower(url.substr(0, url.find("://")));
  if (url.find("://") == std::string_view::npos) return "not an absolute address: " + std::string(url);
  const bool plain = scheme == "http" && rule.allow_loopback_http;
  if (scheme != "https" && !plain) return "update addresses must use https: " + std::string(url);
  const std::string host = host_of(url.substr(scheme.size() + 3));
  if (host.empty()) return "no host in the address " + std::string(url);
  // Plain http passes only for these three loopback spellings, so even a test build reaches no
  // other machine without TLS.
  if (plain && host != "127.0.0.1" && host != "[::1]" && host != "localhost")
    return "update addresses must use https: " + std::string(url);
  return std::nullopt;
}

FeedResult evaluate_feed(std::string_view body, std::string_view running_version, std::string_view target,
                         const AddressRule& rule) {
  using nlohmann::json;
  const json feed = json::parse(body, nullptr, false);
  if (feed.is_discarded() || !feed.is_object()) return std::string("the update feed is not a JSON object");

  const auto version_it = feed.find("version");
  if (version_it == feed.end() || !version_it->is_string())
    return std::string("the update feed has no \"version\" text");
  const std::string version = version_it->get<std::string>();
  const auto offered = parse_semver(version);
  if (!offered) return "the update feed's version is not a semantic version: " + version;

  std::string notes, date;
  // A null value counts as absent; any other non-string value fails the whole feed.
  for (auto [key, out] : {std::pair{"notes", &notes}, std::pair{"pub_date", &date}}) {
    const auto it = feed.find(key);
    if (it == feed.end() || it->is_null()) continue;
    if (!it->is_string()) return std::string("the update feed's \"") + key + "\" is not text";
    *out = it->get<std::string>();
  }
  const auto platforms = feed.find("platforms");
  if (platforms == feed.end() || !platforms->is_object())
    return std::string("the update feed has no \"platforms\" object");

  const auto running = parse_semver(running_version);
  if (!running) return "the running version is not a semantic version: " + std::string(running_version);
  // Shape errors above are reported even when nothing newer is offered. From here on, an equal or
  // older version (0.2.0 offered to 0.2.0 gives 0) is no offer rather than a failure, whatever the
  // platforms hold.
  if (compare_semver(*offered, *running) <= 0) return std::optional<UpdateOffer>();

  const auto entry = platforms->find(std::string(target));
  if (entry == platforms->end() || !entry->is_object())
    return "the update feed offers no build for " + std::string(target);
  const auto url = entry->find("url");
  const auto signature = entry->find("signature");
  if (url == entry->end() || !url->is_string() || url->get<std::string>().empty())
    return "the update feed's " + std::string(target) + " build has no \"url\"";
  if (signature == entry->end() || !signature->is_string() || signature->get<std::string>().empty())
    return "the update feed's " + std::string(target) + " build has no \"signature\"";
  if (auto refused = check_address(url->get<std::string>(), rule)) return *refused;

  return std::optional<UpdateOffer>(UpdateOffer{version, notes, date, std::string(target), url->get<std::string>(),
                                                signature->get<std::string>()});
}

}  // namespace cv::updater
