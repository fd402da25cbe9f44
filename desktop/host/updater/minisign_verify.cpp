/*
 * Reads minisign public-key and signature files and checks an update with libsodium. Each file
 * arrives as Base64 of its whole text, so decode_base64 runs once for the file and again for each
 * Base64 line inside it, and lines splits the decoded text. verify_update parses the signature,
 * compares key ids, checks the file's signature (over a BLAKE2b digest when prehashed), then the
 * global signature over the trusted comment, and last the comment's version and target. Libsodium
 * is initialised before any check.
 */
#include "host/updater/minisign_verify.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace cv::updater {
namespace {

// Algorithm tag (2) plus key id (8) plus key (32) makes 42 bytes; with a 64-byte signature, 74.
constexpr std::size_t kPublicKeyBytes = 2 + 8 + 32;
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

// sodium_init runs once; a negative result is cached, so every later verification fails without
// retrying it.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::string> decode_base64(std::string_view text) {
  // Surrounding blanks and a final line break are common when the text was pasted.
  while (!text.empty() && std::strchr(" \t\r\n", text.back())) text.remove_suffix(1);
  while (!text.empty() && std::strchr(" \t\r\n", text.front())) text.remove_prefix(1);
  // Decoded Base64 is never longer than its text, so this many bytes always suffice; the real
  // length is set afterwards.
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // The end must reach the last character, so text with anything after the Base64 that stops
  // decoding is rejected rather than cut short.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size())
    return std::nullopt;
  out.resize(len);
  return out;
}

// Splits on '\n' and drops one trailing '\r'; a final newline adds no empty line: "a\r\nb\n" gives
// {"a", "b"}, while "a\n\nb" keeps the empty middle line.
std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return out;
}

// The whole comment field's value for a "version:" or "target:" token; fields are
// separated by blanks or tabs.
std::optional<std::string_view> comment_field(std::string_view comment, std::string_view name) {
  while (!comment.empty()) {
    const auto start = comment.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    comment.remove_prefix(start);
    const auto end = comment.find_first_of(" \t");
    const std::string_view token = comment.substr(0, end);
    // The token must start with the name and a colon: with "version", "version:1.4.0" gives
    // "1.4.0", "version:" gives an empty value, and "versions:1" does not match. The first match
    // wins.
    if (token.size() > name.size() && token.substr(0, name.size()) == name && token[name.size()] == ':')
      return token.substr(name.size() + 1);
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end);
  }
  return std::nullopt;
}

}  // namespace

// Bytes are read from last to first, so {0x01, 0x02, ..., 0x08} prints as "0807060504030201".
std::string key_id_text(const std::array<std::uint8_t, 8>& id) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (auto it = id.rbegin(); it != id.rend(); ++it) {
    out += hex[*it >> 4];
    out += hex[*it & 15];
  }
  return out;
}

// Needs at least two lines, the first an untrusted comment, the second Base64 of 42 bytes tagged
// "Ed"; lines after these are ignored.
std::variant<MinisignKey, std::string> parse_public_key(std::string_view base64_file) {
  const std::string bad = "the update public key is not a minisign public key";
  const auto file = decode_base64(base64_file);
  if (!file) return bad;
  const auto l = lines(*file);
  if (l.size() < 2 || !l[0].starts_with("untrusted comment:")) return bad;
  const auto raw = decode_base64(l[1]);
  if (!raw || raw->size() != kPublicKeyBytes || raw->compare(0, 2, "Ed") != 0) return bad;
  MinisignKey key;
  // The key id sits at bytes 2 to 9 and the key at 10 to 41.
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.public_key.data(), raw->data() + 10, 32);
  return key;
}

std::variant<MinisignSignature, std::string> parse_signature(std::string_view base64_file) {
  const std::string bad = "the update's signature is not a minisign signature";
  const auto file = decode_base64(base64_file);
  if (!file) return bad;
  const auto l = lines(*file);
  constexpr std::string_view kTrusted = "trusted comment: ";
  // Four lines at least: untrusted comment, signature, trusted comment (the prefix includes its
  // space), global signature.
  if (l.size() < 4 || !l[0].starts_with("untrusted comment:") || !l[2].starts_with(kTrusted)) return bad;
  const auto raw = decode_base64(l[1]);
  const auto global = decode_base64(l[3]);
  if (!raw || raw->size() != kSignatureBytes || !global || global->size() != 64) return bad;
  MinisignSignature sig;
  // "ED" marks a signature over the file's digest, "Ed" one over the file itself; any other tag is
  // rejected.
  if (raw->compare(0, 2, "ED") == 0)
    sig.prehashed = true;
  else if (raw->compare(0, 2, "Ed") != 0)
    return bad;
  std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
  std::memcpy(sig.signature.data(), raw->data() + 10, 64);
  // The exact text after the prefix, the bytes the global signature covers; a trailing '\r' was
  // already removed by lines.
  sig.trusted_comment = std::string(l[2].substr(kTrusted.size()));
  std::memcpy(sig.global_signature.data(), global->data(), 64);
  return sig;
}

std::optional<std::string> verify_update(const MinisignKey& key, std::string_view base64_signature_file,
                                         std::span<const std::uint8_t> file, const ExpectedRelease& expected) {
  if (!sodium_ready()) return "the signature library could not be initialised";
  auto parsed = parse_signature(base64_signature_file);
  if (auto* error = std::get_if<std::string>(&parsed)) return *error;
  const auto& sig = std::get<MinisignSignature>(parsed);

  // Compared before any cryptographic work, so a wrong key gets its own message naming both ids.
  if (sig.key_id != key.key_id)
    return "the update was signed with another key (key id " + key_id_text(sig.key_id) + ", expected " +
           key_id_text(key.key_id) + ")";

  int file_check = -1;
  if (sig.prehashed) {
    // crypto_generichash_BYTES_MAX is 64 bytes, the BLAKE2b-512 digest an "ED" signature covers;
    // no key is used.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> digest{};
    crypto_generichash(digest.data(), digest.size(), file.data(), file.size(), nullptr, 0);
    file_check = crypto_sign_verify_detached(sig.signature.data(), digest.data(), digest.size(), key.public_key.data());
  } else {
    file_check = crypto_sign_verify_detached(sig.signature.data(), file.data(), file.size(), key.public_key.data());
  }
  if (file_check != 0) return "the update's signature does not match the downloaded file";

  // The global signature covers the 64 signature bytes followed directly by the trusted comment
  // text.
  std::vector<std::uint8_t> signed_comment(sig.signature.begin(), sig.signature.end());
  signed_comment.insert(signed_comment.end(), sig.trusted_comment.begin(), sig.trusted_comment.end());
  if (crypto_sign_verify_detached(sig.global_signature.data(), signed_comment.data(), signed_comment.size(),
                                  key.public_key.data()) != 0)
    return "the update's trusted comment does not match its signature";

  // Without this, whoever controls the feed could offer an older, validly signed build.
  const auto version = comment_field(sig.trusted_comment, "version");
  // A plain string comparison: "1.4" does not match an expected "1.4.0".
  if (!version || *version != expected.version)
    return "the signed file is not version " + expected.version + " (its trusted comment: \"" +
           sig.trusted_comment + "\")";
  const auto target = comment_field(sig.trusted_comment, "target");
  if (!target || *target != expected.target)
    return "the signed file is not the " + expected.target + " build (its trusted comment: \"" +
           sig.trusted_comment + "\")";
  return std::nullopt;
}

}  // namespace cv::updater
