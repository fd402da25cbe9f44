// For the Wine suite: with CV_TEST_INHERITABLE_FILE naming a file, the test driver holds
// that file open through an inheritable handle from its start, and names the handle's value
// in CV_INHERITABLE_HANDLE. A program that a command starts may then look whether it was
// handed the handle: the runners pass their children only the handles they list.
#include <windows.h>

#include <cstdint>
#include <string>

namespace {

const bool g_marker_opened = [] {
  wchar_t path[32768];
  const DWORD n = GetEnvironmentVariableW(L"CV_TEST_INHERITABLE_FILE", path, 32768);
  if (n == 0 || n >= 32768) return false;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::wstring value = std::to_wstring(reinterpret_cast<std::uintptr_t>(file));
  SetEnvironmentVariableW(L"CV_INHERITABLE_HANDLE", value.c_str());
  return true;  // open until the process ends
}();

}  // namespace
