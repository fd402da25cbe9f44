#pragma once
// The update feed lives on the host of the built-in default service address.
namespace cv::config {

inline constexpr const char* kDefaultBaseUrl = "https://api.corvane.studio";
inline constexpr const char* kUpdateEndpoint = "https://api.corvane.studio/updates/latest.json";
// minisign public key of the release signing key pair (the key file's second line).
inline constexpr const char* kUpdatePublicKey = "";

}  // namespace cv::config
