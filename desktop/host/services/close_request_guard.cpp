/*
 * Runs a one-shot timer after each close request sent to the page; if no answering window command
 * arrives before it fires, the app quits. note_window_command does nothing until arm_close_guard
 * has started the timer.
 */
#include "host/services/close_request_guard.h"

#include "host/services/quit_handshake.h"
#include "host/window/main_window.h"

#include <wx/timer.h>

#include <array>
#include <memory>

namespace cv::host {
namespace {

// The window commands that count as the page's answer to a close request.
constexpr std::array<std::string_view, 4> kAnswers = {
    "plugin:window|hide", "plugin:window|minimize", "plugin:window|destroy", "plugin:window|close"};

MainWindow* g_window = nullptr;

// Created on the first arm and kept for the process's lifetime; StartOnce on a running timer
// starts the wait over.
std::unique_ptr<wxTimer>& timer() {
  static std::unique_ptr<wxTimer> t;
  return t;
}

}  // namespace

void arm_close_guard(MainWindow& window) {
  g_window = &window;
  auto& t = timer();
  if (!t) {
    t = std::make_unique<wxTimer>();
    t->Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      if (g_window) request_quit(0);
    });
  }
  t->StartOnce(kCloseAnswerLimitMs);
}

void note_window_command(std::string_view command) {
  auto& t = timer();
  if (!t || !t->IsRunning()) return;
  for (auto answer : kAnswers) {
    if (command == answer) {
      t->Stop();
      return;
    }
  }
}

}  // namespace cv::host
