#include "launch_at_login.h"

#include "app_identity.h"
#include "command_outcome.h"

#include <windows.h>

#include <string>

namespace cv::host::launch_at_login {
namespace {

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring value_name() {
  const std::string name = config::kAppName;  // ASCII
  return std::wstring(name.begin(), name.end());
}

std::string error_text(LSTATUS status) { return commands::os_error_text(static_cast<int>(status)); }

// The Run key of a hive opened for writing, or nullptr with the status it failed with.
HKEY open_for_writing(HKEY hive, LSTATUS& status) {
  HKEY key = nullptr;
  status = RegOpenKeyExW(hive, kRunKey, 0, KEY_SET_VALUE, &key);
  return status == ERROR_SUCCESS ? key : nullptr;
}

// True when the hive's Run key holds our value; status is an error other than "not there".
bool has_value(HKEY hive, LSTATUS& status) {
  status = RegGetValueW(hive, kRunKey, value_name().c_str(), RRF_RT_ANY, nullptr, nullptr, nullptr);
  if (status == ERROR_SUCCESS) return true;
  if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
  return false;
}

}  // namespace

std::optional<std::string> enable(const std::filesystem::path& exe_path) {
  const std::wstring data = L"\"" + exe_path.wstring() + L"\"";
  const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));

  // The machine-wide key when this process may write it (an elevated install), else the user's.
  LSTATUS status = ERROR_SUCCESS;
  HKEY key = open_for_writing(HKEY_LOCAL_MACHINE, status);
  if (!key) {
    status = RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                             &key, nullptr);
    if (status != ERROR_SUCCESS) return error_text(status);
  }
  status = RegSetValueExW(key, value_name().c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(data.c_str()), bytes);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) return error_text(status);
  return std::nullopt;
}

std::optional<std::string> disable() {
  // Remove from both hives, so an entry left by an earlier elevated run goes too when allowed.
  for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    LSTATUS status = ERROR_SUCCESS;
    HKEY key = open_for_writing(hive, status);
    if (!key) {
      if (status == ERROR_FILE_NOT_FOUND || (hive == HKEY_LOCAL_MACHINE && status == ERROR_ACCESS_DENIED))
        continue;
      return error_text(status);
    }
    status = RegDeleteValueW(key, value_name().c_str());
    RegCloseKey(key);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return error_text(status);
  }
  return std::nullopt;
}

EnabledQuery is_enabled() {
  for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    LSTATUS status = ERROR_SUCCESS;
    if (has_value(hive, status)) return {true, std::nullopt};
    // An unreadable machine key does not hide a value under the user's.
    if (status != ERROR_SUCCESS && hive == HKEY_CURRENT_USER) return {false, error_text(status)};
  }
  return {false, std::nullopt};
}

}  // namespace cv::host::launch_at_login
