#pragma once
// Checking a downloaded update against a minisign signature before it goes anywhere it
// could run. Format (minisign's public description):
//   public-key file: "untrusted comment: ..." line, then Base64 of
//                    "Ed" | key id (8 bytes) | Ed25519 public key (32 bytes)
//   signature file:  "untrusted comment: ..." line, Base64 of
//                    algorithm ("Ed" plain, "ED" over the BLAKE2b-512 of the file) |
//                    key id (8) | Ed25519 signature (64),
//                    "trusted comment: <text>" line, Base64 of the global signature,
//                    an Ed25519 signature over (signature | trusted comment text).
// The configuration and the feed carry both files as Base64 of the whole file text.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace cv::updater {

struct MinisignKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
};

struct MinisignSignature {
  bool prehashed = false;
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;  // without the "trusted comment: " prefix
  std::array<std::uint8_t, 64> global_signature{};
};

// Parsed from the Base64 text of a whole public-key file; a string is the error text.
std::variant<MinisignKey, std::string> parse_public_key(std::string_view base64_file);
// Parsed from the Base64 text of a whole signature file.
std::variant<MinisignSignature, std::string> parse_signature(std::string_view base64_file);

// What the signed trusted comment must say about the file: the release it belongs to.
struct ExpectedRelease {
  std::string version;
  std::string target;  // "linux-x86_64", "windows-x86_64"
};

// Every check, in order: same key id, the file's signature, the global signature over the
// trusted comment, and the trusted comment's "version:" and "target:" fields. Returns the
// failure text, or nullopt when the file is the signed release.
std::optional<std::string> verify_update(const MinisignKey& key, std::string_view base64_signature_file,
                                         std::span<const std::uint8_t> file, const ExpectedRelease& expected);

// Hex of a key id as minisign prints it (most significant byte first).
std::string key_id_text(const std::array<std::uint8_t, 8>& id);

}  // namespace cv::updater
