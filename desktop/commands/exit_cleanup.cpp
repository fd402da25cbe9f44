#include "commands/exit_cleanup.h"

#include "commands/child_group_kill.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace cv::commands {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<long> groups;
  std::vector<std::string> temp_files;
};

Registry& registry() {
  static Registry r;
  return r;
}

template <class T>
void erase_one(std::vector<T>& v, const T& x) {
  const auto it = std::find(v.begin(), v.end(), x);
  if (it != v.end()) v.erase(it);
}

std::filesystem::path utf8_path(const std::string& s) {
  return std::filesystem::path(std::u8string(s.begin(), s.end()));
}

}  // namespace

void register_child_group(long pgid_or_handle) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.groups.push_back(pgid_or_handle);
}

void unregister_child_group(long pgid_or_handle) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  erase_one(r.groups, pgid_or_handle);
}

void register_temp_file(const std::string& path) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.temp_files.push_back(path);
}

void unregister_temp_file(const std::string& path) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  erase_one(r.temp_files, path);
}

void run_exit_cleanup() {
  auto& r = registry();
  std::vector<long> groups;
  std::vector<std::string> files;
  {
    std::lock_guard lock(r.mutex);
    groups.swap(r.groups);
    files.swap(r.temp_files);
  }
  for (long g : groups) kill_child_group(g);
  for (const auto& f : files) {
    std::error_code ec;
    std::filesystem::remove(utf8_path(f), ec);
  }
}

}  // namespace cv::commands
