#pragma once
// Makes minisign key pairs and signatures with libsodium, for tests and for the fake
// service's update files. Both files come out as Base64 of the whole file text, the form
// the configuration and the feed carry.
#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace cv::test {

inline std::string base64(const void* data, std::size_t len) {
  std::string out(sodium_base64_encoded_len(len, sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), static_cast<const unsigned char*>(data), len,
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(std::strlen(out.c_str()));
  return out;
}
inline std::string base64(std::string_view s) { return base64(s.data(), s.size()); }

struct SigningKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> public_key{};
  std::array<std::uint8_t, 64> secret_key{};

  static SigningKey generate() {
    if (sodium_init() < 0) throw std::runtime_error("sodium_init");
    SigningKey k;
    crypto_sign_keypair(k.public_key.data(), k.secret_key.data());
    randombytes_buf(k.key_id.data(), k.key_id.size());
    return k;
  }

  std::string key_id_hex() const {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (auto it = key_id.rbegin(); it != key_id.rend(); ++it) out += {hex[*it >> 4], hex[*it & 15]};
    return out;
  }

  // Base64 of the public-key file (152 characters).
  std::string public_key_file_base64() const {
    std::string raw = "Ed";
    raw.append(reinterpret_cast<const char*>(key_id.data()), key_id.size());
    raw.append(reinterpret_cast<const char*>(public_key.data()), public_key.size());
    return base64("untrusted comment: minisign public key " + key_id_hex() + "\n" + base64(raw) + "\n");
  }
};

struct SignOptions {
  bool prehashed = true;
  std::string trusted_comment;
  // Faults to build into the signature file.
  std::string written_comment;  // when set, written in place of the signed comment
  const SigningKey* claimed_key = nullptr;  // put another key's id into the signature
};

// Base64 of the signature file over `file`.
inline std::string sign_file(const SigningKey& key, std::string_view file, const SignOptions& o) {
  std::array<std::uint8_t, 64> sig{};
  if (o.prehashed) {
    std::array<std::uint8_t, 64> digest{};
    crypto_generichash(digest.data(), digest.size(), reinterpret_cast<const unsigned char*>(file.data()),
                       file.size(), nullptr, 0);
    crypto_sign_detached(sig.data(), nullptr, digest.data(), digest.size(), key.secret_key.data());
  } else {
    crypto_sign_detached(sig.data(), nullptr, reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                         key.secret_key.data());
  }
  std::vector<std::uint8_t> global_msg(sig.begin(), sig.end());
  global_msg.insert(global_msg.end(), o.trusted_comment.begin(), o.trusted_comment.end());
  std::array<std::uint8_t, 64> global{};
  crypto_sign_detached(global.data(), nullptr, global_msg.data(), global_msg.size(), key.secret_key.data());

  const auto& id = o.claimed_key ? o.claimed_key->key_id : key.key_id;
  std::string raw = o.prehashed ? "ED" : "Ed";
  raw.append(reinterpret_cast<const char*>(id.data()), id.size());
  raw.append(reinterpret_cast<const char*>(sig.data()), sig.size());
  const std::string comment = o.written_comment.empty() ? o.trusted_comment : o.written_comment;
  return base64("untrusted comment: signature from minisign secret key\n" + base64(raw) + "\n" +
                "trusted comment: " + comment + "\n" + base64(global.data(), global.size()) + "\n");
}

}  // namespace cv::test
