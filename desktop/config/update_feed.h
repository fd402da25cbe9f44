#pragma once
// The update feed lives on the host of the built-in default service address.
namespace cv::config {

inline constexpr const char* kDefaultBaseUrl = "https://api.corvane.studio";
inline constexpr const char* kUpdateEndpoint = "https://api.corvane.studio/updates/latest.json";
// The release signing key: Base64 of the whole minisign public-key file (152 characters,
// one line). Empty until a release key pair exists; every update is refused until then.
inline constexpr const char* kUpdatePublicKey = "";

}  // namespace cv::config
