#pragma once
// The platform credential store behind secret_get/secret_set/secret_delete. One entry
// per key; the callers have already checked the limits.
#include "base/command_outcome.h"

#include <string>

namespace cv::commands {

inline constexpr const char* kSecretService = "com.corvane.studio";
inline constexpr const char* kSecretNotUtf8Text = "Data is not UTF-8 encoded";
inline constexpr const char* kSecretNoEntryText = "No matching entry found in secure storage";
inline constexpr const char* kSecretAccessPrefix = "Couldn't access platform secure storage: ";
inline constexpr const char* kSecretFailurePrefix = "Platform secure storage failure: ";
// A key with a NUL would be cut short by the store and could reach another key's entry.
inline constexpr const char* kSecretKeyHasNul = "the key contains a NUL character";

// success(string) or success(null) when the key has no entry.
CommandOutcome read_secret(const std::string& key);
// success(null); replaces an existing entry as a whole.
CommandOutcome write_secret(const std::string& key, const std::string& value);
// success(null); a missing entry counts as removed.
CommandOutcome erase_secret(const std::string& key);

}  // namespace cv::commands
