// The attribute list that limits what a child process inherits to exactly the handles
// given: with only bInheritHandles, CreateProcess passes on every inheritable handle of
// this process, including ones another thread has just opened.
#pragma once

#include <windows.h>

#include <array>
#include <vector>

class InheritedHandles {
 public:
  explicit InheritedHandles(const std::array<HANDLE, 3>& handles);
  ~InheritedHandles();
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;

  // The system error that kept the list from being made; 0 when it is ready.
  DWORD error() const { return error_; }
  LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }

 private:
  std::array<HANDLE, 3> handles_;  // the attribute points into this: it lives as long as the list
  std::vector<char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
  DWORD error_ = 0;
};
