// The credential store on Windows: one generic credential per key in the Credential
// Manager. Target "{key}.com.corvane.studio", user name = key, the value as UTF-16LE
// without a terminating zero, enterprise persistence.
#include "base/wide_text_windows.h"
#include "commands/secrets/secret_store.h"
#include "commands/text/unicode_text.h"

#include <windows.h>
#include <wincred.h>

#include <cstdint>
#include <string>

namespace cv::commands {
namespace {

constexpr wchar_t kCredentialComment[] = L"Corvane Studio credential store 0.2";

bool key_has_nul(const std::string& key) { return key.find('\0') != std::string::npos; }

CommandOutcome key_failure() {
  return CommandOutcome::failure(std::string(kSecretFailurePrefix) + kSecretKeyHasNul);
}

// Read, write and erase all build this same target (the key, a dot, then kSecretService), so they
// meet on one credential.
std::wstring target_for(const std::string& key) {
  return wide_from_utf8(key + "." + kSecretService);
}

// UTF-16LE bytes to UTF-8; false for an odd length or an unpaired surrogate. Checked
// here rather than by utf8_from_wide, which would turn a lone surrogate into U+FFFD.
bool decode_utf16le(const BYTE* bytes, DWORD size, std::string& out) {
  // Each UTF-16 unit takes two bytes, so an odd size cannot be decoded. An empty blob decodes to
  // empty text.
  if (size % 2 != 0) return false;
  const DWORD units = size / 2;
  std::u32string points;
  points.reserve(units);
  // Little-endian order, low byte first: bytes 41 00 make unit 0x0041.
  auto unit = [bytes](DWORD i) -> std::uint32_t { return bytes[2 * i] | (bytes[2 * i + 1] << 8); };
  for (DWORD i = 0; i < units; ++i) {
    std::uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= units) return false;
      const std::uint32_t low = unit(i + 1);
      if (low < 0xDC00 || low > 0xDFFF) return false;
      // Example: D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      // A low surrogate without a high one before it is rejected.
      return false;
    }
    points.push_back(c);
  }
  // Appends to out rather than replacing it; read_secret passes an empty string.
  out += encode_utf8(points);
  return true;
}

std::string system_error_text(DWORD code) {
  switch (code) {
    case ERROR_NO_SUCH_LOGON_SESSION: return "Windows ERROR_NO_SUCH_LOGON_SESSION";
    case ERROR_NOT_FOUND: return "Windows ERROR_NOT_FOUND";
    case ERROR_BAD_USERNAME: return "Windows ERROR_BAD_USERNAME";
    case ERROR_INVALID_FLAGS: return "Windows ERROR_INVALID_FLAGS";
    case ERROR_INVALID_PARAMETER: return "Windows ERROR_INVALID_PARAMETER";
    default: return "Windows error code " + std::to_string(code);
  }
}

CommandOutcome from_system_error(DWORD code) {
  // Only ERROR_NO_SUCH_LOGON_SESSION is reported as the store being unreachable.
  const char* prefix = code == ERROR_NO_SUCH_LOGON_SESSION ? kSecretAccessPrefix : kSecretFailurePrefix;
  return CommandOutcome::failure(prefix + system_error_text(code));
}

}  // namespace

CommandOutcome read_secret(const std::string& key) {
  if (key_has_nul(key)) return key_failure();
  const std::wstring target = target_for(key);
  PCREDENTIALW credential = nullptr;
  if (!CredReadW(target.c_str(), CRED_TYPE_GENERIC, 0, &credential)) {
    const DWORD code = GetLastError();
    // A missing credential is success(null), as read_secret promises.
    if (code == ERROR_NOT_FOUND) return CommandOutcome::success(nullptr);
    return from_system_error(code);
  }
  std::string text;
  const bool valid = decode_utf16le(credential->CredentialBlob, credential->CredentialBlobSize, text);
  // The blob is wiped before CredFree whether or not it decoded.
  SecureZeroMemory(credential->CredentialBlob, credential->CredentialBlobSize);
  CredFree(credential);
  if (!valid) return CommandOutcome::failure(kSecretNotUtf8Text);
  return CommandOutcome::success(std::move(text));
}

CommandOutcome write_secret(const std::string& key, const std::string& value) {
  if (key_has_nul(key)) return key_failure();
  std::wstring target = target_for(key);
  std::wstring user = wide_from_utf8(key);
  std::wstring secret = wide_from_utf8(value);
  std::wstring comment = kCredentialComment;

  // wchar_t is UTF-16LE on Windows, so the string's storage is the blob as it is stored.
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  credential.TargetName = target.data();
  credential.Comment = comment.data();
  // The size is in bytes and size() excludes the terminator, so no zero is stored.
  credential.CredentialBlobSize = static_cast<DWORD>(secret.size() * sizeof(wchar_t));
  credential.CredentialBlob = reinterpret_cast<LPBYTE>(secret.data());
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  credential.UserName = user.data();
  const BOOL written = CredWriteW(&credential, 0);
  // The error is taken right after CredWriteW, before the wipe below.
  const DWORD code = written ? 0 : GetLastError();
  // The secret's wide copy is wiped whether or not the write succeeded.
  SecureZeroMemory(secret.data(), secret.size() * sizeof(wchar_t));
  if (written) return CommandOutcome::success(nullptr);
  // ERROR_NOT_FOUND from a write is reported with the no-entry text.
  if (code == ERROR_NOT_FOUND) return CommandOutcome::failure(kSecretNoEntryText);
  return from_system_error(code);
}

CommandOutcome erase_secret(const std::string& key) {
  if (key_has_nul(key)) return key_failure();
  const std::wstring target = target_for(key);
  if (CredDeleteW(target.c_str(), CRED_TYPE_GENERIC, 0)) return CommandOutcome::success(nullptr);
  const DWORD code = GetLastError();
  // Deleting a key that has no credential counts as removed.
  if (code == ERROR_NOT_FOUND) return CommandOutcome::success(nullptr);
  return from_system_error(code);
}

}  // namespace cv::commands
