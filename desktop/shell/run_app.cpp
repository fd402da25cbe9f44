#include "shell/run_app.h"

#include "base/host_signals.h"
#include "commands/ui_thread.h"
#include "config/app_config.h"
#include "host/services/process_control.h"
#include "host/services/quit_handshake.h"
#include "host/services/single_instance.h"
#include "host/updater/executable_replace.h"
#include "host/webview/web_view.h"
#include "host/window/main_window.h"
#include "host/window/tray_icon.h"
#include "host/window/window_chrome.h"
#include "shell/process_setup.h"
#include "shell/setup_app.h"
#include "shell/window_services.h"

#include <wx/app.h>
#include <wx/init.h>

#include <condition_variable>
#include <cstdio>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace cv::shell {
namespace {

host::MainWindow* g_main_window = nullptr;

class StudioApp : public wxApp {
 public:
  bool OnInit() override { return true; }  // the window is built by runApp
  // Uncaught exceptions inside event handlers end the process like a start-up failure would.
  // The tray icon goes too: _Exit runs no destructor, and the notification area would keep
  // a dead icon until the pointer passes over it.
  void OnUnhandledException() override {
    std::fputs("error while running Corvane Studio: unhandled exception in an event handler\n", stderr);
    host::remove_tray();
    std::_Exit(101);
  }
};

[[noreturn]] void fail_startup(int line, const std::string& error) {
  std::fprintf(stderr, "thread 'main' failed at desktop/shell/run_app.cpp:%d:\n", line);
  std::fprintf(stderr, "error while running Corvane Studio: %s\n", error.c_str());
  std::fputs("note: no backtrace is recorded; run under a debugger to obtain one\n", stderr);
  std::fflush(stderr);
  std::_Exit(101);
}

// The GTK clipboard and similar calls must run on the UI thread; the worker waits here.
void run_on_ui_and_wait(const std::function<void()>& fn) {
  std::mutex m;
  std::condition_variable cv;
  bool done = false;
  wxTheApp->CallAfter([&] {
    fn();
    std::lock_guard lock(m);
    done = true;
    cv.notify_one();
  });
  std::unique_lock lock(m);
  cv.wait(lock, [&] { return done; });
}

void save_window_state() {
  if (g_main_window) g_main_window->save_state();
}

}  // namespace

int runApp(int argc, char** argv) {
  commands::ignore_write_signals();

  // 1. Single instance first: a later launch only reveals the running window.
  if (host::claim_single_instance() == host::InstanceRole::Secondary) return 0;
  // What the last update moved aside, once the process that ran it has ended.
  std::thread([] { updater::remove_replaced_executable(host::launched_executable()); }).detach();

  // 2. The configuration: constants only, built here on the main thread.
  std::optional<config::AppConfig> app_config;
  try {
    app_config = config::buildContext();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the generated application context failed during creation: %s\n", e.what());
    return 101;
  }

  // 3. The application: toolkit, web engine, main window.
  wxApp::SetInstance(new StudioApp());
  set_process_identity();
  if (!wxEntryStart(argc, argv)) fail_startup(__LINE__, "failed to initialize the windowing toolkit (is a display available?)");
  if (!wxTheApp->CallOnInit()) fail_startup(__LINE__, "application initialization failed");

  host::prefer_dark_theme();
  host::prepare_web_engine();
  auto* window = new host::MainWindow(*app_config, window_services());
  if (!window->ok()) {
    const std::string why = window->failure();
    window->Destroy();
    fail_startup(__LINE__, "the web view could not be created" + (why.empty() ? "" : ": " + why));
  }
  g_main_window = window;
  host::set_quit_window(window);
  host::set_before_exit(&save_window_state);
  // Before the window can show: a request that comes once it is on screen must quit
  // politely, not end the process the default way while icons and the tray are still set up.
  quit_on_termination_requests();
  commands::set_ui_thread_runner(run_on_ui_and_wait);
  host::listen_for_later_launches([] {
    wxTheApp->CallAfter([] {
      if (g_main_window) g_main_window->reveal();
    });
  });
  window->show_and_restore();
  setupApp(*window);
  window->Bind(wxEVT_DESTROY, [window](wxWindowDestroyEvent& e) {
    e.Skip();
    if (e.GetEventObject() != window) return;
    g_main_window = nullptr;
    host::set_quit_window(nullptr);
    // The main window going away ends the app, whatever else (a tray icon) is still open.
    wxTheApp->ExitMainLoop();
  });

  // 4. The event loop; it ends when the last window is gone.
  wxTheApp->OnRun();
  host::exit_process(0);
}

}  // namespace cv::shell
