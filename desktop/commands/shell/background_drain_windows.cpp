// One thread, started with the first pipe. Anonymous pipes offer no overlapped reads, so
// it asks each pipe how much is waiting (PeekNamedPipe), reads only that, and rests on an
// event between rounds; the event also announces new pipes. It is never stopped: the
// process ends it.
#include "commands/shell/background_drain.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace cv::commands {
namespace {

constexpr DWORD kIdleRoundMs = 50;

class Drainer {
 public:
  void add(HANDLE pipe) {
    std::lock_guard lock(mutex_);
    if (!started_) {
      wake_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
      HANDLE thread = CreateThread(nullptr, 0, &Drainer::thread_main, this, 0, nullptr);
      if (thread == nullptr) {
        // No thread for it: closing is all that is left, as before there was one.
        CloseHandle(pipe);
        return;
      }
      CloseHandle(thread);
      started_ = true;
    }
    incoming_.push_back(pipe);
    ++count_;
    if (wake_ != nullptr) SetEvent(wake_);
  }

  std::size_t count() const { return count_.load(); }

 private:
  static DWORD WINAPI thread_main(LPVOID self) {
    static_cast<Drainer*>(self)->run();
    return 0;
  }

  void run() {
    std::vector<HANDLE> pipes;
    std::vector<char> buffer(8192);
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        pipes.insert(pipes.end(), incoming_.begin(), incoming_.end());
        incoming_.clear();
      }
      bool read_any = false;
      std::vector<HANDLE> still_open;
      for (HANDLE pipe : pipes) {
        DWORD waiting = 0;
        // Fails once every writer has closed its end (a broken pipe), or on any other error.
        bool open = PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) != 0;
        if (open && waiting > 0) {
          DWORD got = 0;
          const DWORD size = std::min<DWORD>(waiting, static_cast<DWORD>(buffer.size()));
          open = ReadFile(pipe, buffer.data(), size, &got, nullptr) != 0;
          read_any = read_any || got > 0;
        }
        if (open) {
          still_open.push_back(pipe);
        } else {
          CloseHandle(pipe);
          --count_;
        }
      }
      pipes.swap(still_open);
      if (read_any) continue;
      // Nothing to drain at all: sleep until a pipe arrives. Otherwise rest for a round.
      const DWORD rest = pipes.empty() ? INFINITE : kIdleRoundMs;
      if (wake_ != nullptr) {
        WaitForSingleObject(wake_, rest);
      } else {
        Sleep(kIdleRoundMs);
      }
    }
  }

  std::mutex mutex_;
  std::vector<HANDLE> incoming_;
  std::atomic<std::size_t> count_{0};
  bool started_ = false;
  HANDLE wake_ = nullptr;
};

// Never destroyed: the thread may still be reading while static objects are torn down.
Drainer& drainer() {
  static Drainer* d = new Drainer();
  return *d;
}

}  // namespace

void drain_in_background(std::intptr_t read_end) { drainer().add(reinterpret_cast<HANDLE>(read_end)); }

std::size_t pipes_in_background_drain() { return drainer().count(); }

}  // namespace cv::commands
