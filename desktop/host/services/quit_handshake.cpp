/*
 * One quit runs at a time through shared state: request_quit asks the page to save and arms a
 * timer, then after_page runs on the answer or the timeout to save and hide the window and let
 * storage settle before finishing.
 */
#include "host/services/quit_handshake.h"

#include "host/services/process_control.h"
#include "host/webview/web_view.h"
#include "host/window/main_window.h"

#include <wx/timer.h>

#include <memory>

namespace cv::host {
namespace {

struct QuitState {
  MainWindow* window = nullptr;
  bool running = false;
  bool page_answered = false;
  int code = 0;
  std::function<void()> finish;
  std::unique_ptr<wxTimer> page_timer;
};

QuitState& state() {
  static QuitState s;
  return s;
}

void end_now() {
  auto& s = state();
  auto finish = s.finish;
  const int code = s.code;
  if (finish) finish();
  else exit_process(code);
}

void after_page() {
  auto& s = state();
  // The page's answer and the timer can both arrive; only the first one proceeds.
  if (s.page_answered) return;
  s.page_answered = true;
  if (s.page_timer) s.page_timer->Stop();
  // Out of sight at once; the process itself ends once storage has settled.
  if (s.window) {
    s.window->save_state();
    s.window->Hide();
  }
  settle_web_storage(s.window ? s.window->web_view() : nullptr, kStorageSettleLimitMs, end_now);
}

}  // namespace

void set_quit_window(MainWindow* window) { state().window = window; }

void request_quit(int code, std::function<void()> finish) {
  auto& s = state();
  // A duplicate request, even with another code or finish, is dropped.
  if (s.running) return;
  s.running = true;
  s.code = code;
  s.finish = std::move(finish);
  // With no window or no page listening for the save event, there is nothing to wait for.
  if (!s.window || !s.window->bridge().has_listener(kSaveNowEvent)) return after_page();
  s.page_timer = std::make_unique<wxTimer>();
  s.page_timer->Bind(wxEVT_TIMER, [](wxTimerEvent&) { after_page(); });
  s.page_timer->StartOnce(kPageAnswerLimitMs);
  s.window->bridge().emit(kSaveNowEvent, nullptr);
}

void page_saves_written() {
  // An answer arriving outside a running quit is ignored.
  if (state().running) after_page();
}

}  // namespace cv::host
