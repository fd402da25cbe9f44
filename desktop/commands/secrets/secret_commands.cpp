// secret_get / secret_set / secret_delete: the store's limits, checked before the store
// is touched, then one call into the platform credential store.
#include "commands/command_bodies.h"
#include "commands/secrets/secret_store.h"

#include <cstddef>
#include <string>

namespace cv::commands {
namespace {

// The Windows Credential Manager's maxima for generic credentials; kept on every
// platform so a value that one store refuses is refused everywhere (the session
// storage relies on an over-long session failing to save).
constexpr std::size_t kKeyMaxBytes = 513;
constexpr std::size_t kValueMaxUtf16Units = 1'280;

std::string limit_text(const char* attribute, std::size_t limit) {
  return std::string("Attribute '") + attribute + "' is longer than platform limit of " +
         std::to_string(limit) + " chars";
}

// UTF-16 code units of a UTF-8 text: one per character, two for a character outside
// the Basic Multilingual Plane (four-byte sequences).
std::size_t utf16_length(const std::string& utf8) {
  std::size_t units = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

bool key_too_long(const std::string& key) { return key.size() > kKeyMaxBytes; }

CommandOutcome key_limit_failure() {
  return CommandOutcome::failure(limit_text("user", kKeyMaxBytes));
}

}  // namespace

CommandOutcome secret_get(const SecretKeyArgs& args) {
  if (key_too_long(args.key)) return key_limit_failure();
  return read_secret(args.key);
}

CommandOutcome secret_set(const SecretSetArgs& args) {
  if (key_too_long(args.key)) return key_limit_failure();
  if (utf16_length(args.value) > kValueMaxUtf16Units) {
    return CommandOutcome::failure(
        limit_text("password encoded as UTF-16", kValueMaxUtf16Units * 2));
  }
  return write_secret(args.key, args.value);
}

CommandOutcome secret_delete(const SecretKeyArgs& args) {
  if (key_too_long(args.key)) return key_limit_failure();
  return erase_secret(args.key);
}

}  // namespace cv::commands
