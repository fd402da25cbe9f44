/*
 * Keeps a value named after the app under the current user's Run key, holding the quoted
 * executable path. enable creates or overwrites the value and disable deletes it. is_enabled only
 * checks that the value exists, not what it holds. Registry errors become text through
 * os_error_text.
 */
#include "host/services/launch_at_login.h"

#include "base/command_outcome.h"
#include "config/app_identity.h"

#include <windows.h>

#include <string>

namespace cv::host::launch_at_login {
namespace {

// The user's own Run key only: an entry under the machine's key would start the app for
// every user, and a normal session could not remove it.
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Widening each char one by one is only right because the name is ASCII.
std::wstring value_name() {
  const std::string name = config::kAppName;  // ASCII
  return std::wstring(name.begin(), name.end());
}

std::string error_text(LSTATUS status) { return commands::os_error_text(static_cast<int>(status)); }

}  // namespace

std::optional<std::string> enable(const std::filesystem::path& exe_path) {
  // The quotes keep a path with spaces as a single command.
  const std::wstring data = L"\"" + exe_path.wstring() + L"\"";
  // The size of a REG_SZ value is given in bytes and includes the terminating null: 10 characters
  // give 22 bytes.
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
  HKEY key = nullptr;
  LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) return error_text(status);
  // The key is closed before the status is checked, so the handle is released on failure too.
  status = RegSetValueExW(key, value_name().c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return error_text(status);
  return std::nullopt;
}

std::optional<std::string> disable() {
  HKEY key = nullptr;
  LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_SET_VALUE, &key);
  // A missing Run key means nothing is registered.
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS) return error_text(status);
  status = RegDeleteValueW(key, value_name().c_str());
  RegCloseKey(key);
  // A value that is already absent counts as success.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return error_text(status);
  return std::nullopt;
}

EnabledQuery is_enabled() {
  // RRF_RT_ANY with null output buffers only tests that a value of any type exists.
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, kRunKey, value_name().c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) return {true, std::nullopt};
  if (status == ERROR_FILE_NOT_FOUND) return {false, std::nullopt};
  return {false, error_text(status)};
}

}  // namespace cv::host::launch_at_login
