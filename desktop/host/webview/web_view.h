#pragma once
// What the host needs from the platform's web engine beyond wxWebView: the app's own
// asset scheme, one script-message channel, navigation confinement to the app's origin,
// a fast script evaluation, and an ending that leaves the page's storage on disk.
// WebKitGTK in the *_linux.cpp files beside this one, WebView2 in the *_windows.cpp ones.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class wxWebView;
class wxWindow;

namespace cv::host {

struct WebViewHooks {
  // A message posted by the app's page on the bridge channel (UI thread).
  std::function<void(const std::string& text)> on_message;
  // A new document has been committed in the main frame: earlier pages' calls are void.
  std::function<void()> on_page_committed;
  // The page's process has ended (crashed or was killed): its listeners and calls are void.
  std::function<void()> on_page_gone;
  // The engine behind the view has died for good (WebView2's browser process): the view
  // is dead and must be replaced by a new one. Called from the event loop.
  std::function<void()> on_engine_gone;
  // A user-initiated request to open an outside address (link click, window.open).
  std::function<void(const std::string& url)> on_open_external;
  // A native alert/confirm from the page; returns true for OK.
  std::function<bool(const std::string& message, bool is_confirm)> on_script_dialog;
  // A prompt from the page, where the engine leaves it to the host (WebView2 once its own
  // dialogs are off); the answer, or nullopt when cancelled.
  std::function<std::optional<std::string>(const std::string& message, const std::string& default_text)>
      on_script_prompt;
};

// A page whose process dies this soon after the last reload is not loaded again.
inline constexpr std::chrono::seconds kCrashReloadQuiet{5};

// The page's origin and start address, e.g. "corvane://localhost".
std::string app_origin();
std::string app_start_url();

// Once, before the first web view exists: registers the asset scheme as secure and
// CORS-enabled, and (test builds with CORVANE_ALLOW_AUTOMATION=1) allows WebDriver.
void prepare_web_engine();

// Creates the web view inside `parent`, wired to `hooks`, with the bridge script injected
// at document start. Returns null when the platform cannot create one, with the reason in
// `failure` where the platform gives one.
wxWebView* create_web_view(wxWindow* parent, unsigned background_rgb, WebViewHooks hooks, std::string& failure);

// Runs a script in the page's main world without waiting for a result.
void evaluate_script(wxWebView* view, const std::string& script);

// Hands the page a call's reply (window.__CORVANE_HOST__'s __reply or __replyText).
void deliver_reply(wxWebView* view, const std::string& nonce, std::uint64_t id, bool ok, std::string json_text);

// Loads the start page.
void load_start_page(wxWebView* view);

// Ending the web view so that what the page stored is on disk before the process exits.
// WebKit keeps web storage in another process and offers no flush call, so the view is
// ended in order and the engine is given a bounded time to finish its writes.
// Calls `done` on the UI thread once the engine has taken in the page's storage writes,
// or after `limit_ms` at the latest. Never calls it twice.
void settle_web_storage(wxWebView* view, int limit_ms, std::function<void()> done);

}  // namespace cv::host
