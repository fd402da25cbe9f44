// WebKitGTK behind wxWebView. wx covers creating the view; everything the bridge and the
// origin confinement need is done on the native view, where wx 3.2.2 falls short (its
// scheme handler cannot set a status or headers, RunScriptAsync wraps every script in eval,
// and its default window.open handler makes WebKit 2.50 abort).
#include "host/webview/web_view.h"

#include "base/utf8_lossy.h"
#include "host/assets/asset_lookup.h"
#include "host/bridge/bridge_message.h"
#include "host/bridge/host_bridge_script.h"
#include "host/startup/start_up_memory.h"
#include "host/webview/context_menu.h"
#include "host/webview/gl_renderer.h"
#include "host/webview/webkitgtk_compat.h"

#include <wx/webview.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace cv::host {
namespace {

constexpr const char* kScheme = "corvane";
constexpr const char* kOrigin = "corvane://localhost";

bool is_app_url(const char* uri) {
  if (!uri) return false;
  const std::size_t n = std::strlen(kOrigin);
  return std::strncmp(uri, kOrigin, n) == 0 && (uri[n] == '\0' || uri[n] == '/' || uri[n] == '?' || uri[n] == '#');
}

void serve_asset_request(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  AssetResponse asset = serve_asset(path ? path : "/");
  // The stream takes the decoded file without a copy and frees it once WebKit has read it.
  auto* body = new std::string(std::move(asset.body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  // The header too, so fetch() and Blob.type see the type like on any other origin.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_replace(headers, "Content-Type", asset.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A page that crashes this soon after being reloaded would only crash again.
constexpr gint64 kReloadQuietUs = std::chrono::microseconds(kCrashReloadQuiet).count();

struct ViewState {
  WebViewHooks hooks;
  WebKitWebView* native = nullptr;
  gint64 last_reload_us = -1;  // monotonic time of the last reload after a crash
  bool start_up_memory_given_back = false;
};

void open_outside(ViewState* state, const char* uri) {
  if (uri && *uri && state->hooks.on_open_external) state->hooks.on_open_external(uri);
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  // Only the app's own page may speak on the channel.
  if (!is_app_url(webkit_web_view_get_uri(state->native))) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* text = jsc_value_to_string(value);
  std::string message(text ? text : "");
  g_free(text);
  if (state->hooks.on_message) state->hooks.on_message(message);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;  // WebKit's default
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool user = webkit_navigation_action_is_user_gesture(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (is_app_url(uri)) {
      webkit_policy_decision_use(decision);
      return TRUE;
    }
    // The page never leaves the app's origin; a link the user clicked may open outside.
    if (user && webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
      open_outside(state, uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A link into a named window that does not exist (target="x"): only with a gesture.
  if (user) open_outside(state, uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// window.open: never a second view. After the user's click the address may open outside.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  if (webkit_navigation_action_is_user_gesture(action))
    open_outside(static_cast<ViewState*>(data), webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  return nullptr;
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
  return trim_context_menu(menu) ? FALSE : TRUE;  // TRUE: handled, nothing shown
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  if (state->hooks.on_page_gone) state->hooks.on_page_gone();
  const gint64 now = g_get_monotonic_time();
  if (state->last_reload_us >= 0 && now - state->last_reload_us < kReloadQuietUs) return;
  state->last_reload_us = now;
  const char* uri = webkit_web_view_get_uri(view);
  webkit_web_view_load_uri(view, is_app_url(uri) ? uri : app_start_url().c_str());
}

// After the app page's first load it makes its start-up calls; a few seconds later the app is idle.
constexpr guint kStartUpSettleSeconds = 3;

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  if (event == WEBKIT_LOAD_COMMITTED && state->hooks.on_page_committed) state->hooks.on_page_committed();
  if (event == WEBKIT_LOAD_FINISHED && !state->start_up_memory_given_back && is_app_url(webkit_web_view_get_uri(view))) {
    state->start_up_memory_given_back = true;
    g_timeout_add_seconds(kStartUpSettleSeconds, [](gpointer) -> gboolean {
      give_back_start_up_memory();
      return G_SOURCE_REMOVE;
    }, nullptr);
  }
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  auto* state = static_cast<ViewState*>(data);
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const char* message = webkit_script_dialog_get_message(dialog);
  const bool is_confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  const bool ok = state->hooks.on_script_dialog ? state->hooks.on_script_dialog(message ? message : "", is_confirm) : true;
  if (is_confirm) webkit_script_dialog_confirm_set_confirmed(dialog, ok);
  return TRUE;
}

// Replies this long go as an argument (deliver_reply); shorter ones compile faster as a script.
constexpr std::size_t kReplyAsArgumentFrom = 64 * 1024;
// Arguments are numbers, strings and dictionaries only: the outcome is part of the call.
constexpr const char* kReplyTextOk = "window.__CORVANE_HOST__.__replyText(n, i, true, t);";
constexpr const char* kReplyTextFailed = "window.__CORVANE_HOST__.__replyText(n, i, false, t);";

GlRenderer g_gl_renderer;  // probed once, before the first view

// Test builds print what the view got when asked, for the benchmark.
void report_rendering(WebKitSettings* settings) {
#ifdef CV_TEST_BUILD
  const char* v = std::getenv("CORVANE_REPORT_RENDERING");
  if (!v || std::strcmp(v, "1") != 0) return;
  const auto policy = webkit_settings_get_hardware_acceleration_policy(settings);
  const char* name = policy == WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER    ? "off"
                     : policy == WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS ? "always"
                                                                             : "on demand";
  std::fprintf(stderr, "rendering: hardware acceleration %s (GL renderer: %s)\n", name, g_gl_renderer.name.c_str());
#else
  (void)settings;
#endif
}

}  // namespace

std::string app_origin() { return kOrigin; }
std::string app_start_url() { return std::string(kOrigin) + "/"; }

void prepare_web_engine() {
  WebKitWebContext* context = webkit_web_context_get_default();
  webkit_web_context_register_uri_scheme(context, kScheme, serve_asset_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  compat::allow_automation_when_requested(context);
  compat::load_test_web_extensions_when_requested(context);
  // With GL rasterized on the CPU, compositing costs memory and start-up time for nothing.
  g_gl_renderer = probe_gl_renderer();
  if (g_gl_renderer.software && (!compat::automation_requested() || compat::product_rendering_requested()))
    compat::create_views_without_hardware_acceleration();
}

wxWebView* create_web_view(wxWindow* parent, unsigned background_rgb, WebViewHooks hooks, std::string&) {
  if (!wxWebView::IsBackendAvailable(wxWebViewBackendWebKit)) return nullptr;
  wxWebView* view = wxWebView::New(wxWebViewBackendWebKit);
  if (!view || !view->Create(parent, wxID_ANY, "about:blank")) return nullptr;
  auto* native = WEBKIT_WEB_VIEW(view->GetNativeBackend());
  auto* state = new ViewState{std::move(hooks), native};  // lives as long as the process

  GdkRGBA bg{((background_rgb >> 16) & 0xff) / 255.0, ((background_rgb >> 8) & 0xff) / 255.0,
             (background_rgb & 0xff) / 255.0, 1.0};
  webkit_web_view_set_background_color(native, &bg);

  WebKitSettings* settings = webkit_web_view_get_settings(native);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
  report_rendering(settings);

  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(native);
  webkit_user_content_manager_register_script_message_handler(content, "cv");
  g_signal_connect(content, "script-message-received::cv", G_CALLBACK(on_script_message), state);
  const std::string script = host_bridge_script("linux");
  const std::string allow = std::string(kOrigin) + "/*";
  const char* allow_list[] = {allow.c_str(), nullptr};
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);

  compat::take_over_signal(native, "decide-policy", G_CALLBACK(on_decide_policy), state);
  compat::take_over_signal(native, "create", G_CALLBACK(on_create), state);
  compat::take_over_signal(native, "context-menu", G_CALLBACK(on_context_menu), state);
  g_signal_connect(native, "web-process-terminated", G_CALLBACK(on_web_process_terminated), state);
  g_signal_connect(native, "load-changed", G_CALLBACK(on_load_changed), state);
  g_signal_connect(native, "script-dialog", G_CALLBACK(on_script_dialog), state);
  compat::offer_view_to_automation(native);
  return view;
}

void evaluate_script(wxWebView* view, const std::string& script) {
  auto* native = WEBKIT_WEB_VIEW(view->GetNativeBackend());
  webkit_web_view_evaluate_javascript(native, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void deliver_reply(wxWebView* view, const std::string& nonce, std::uint64_t id, bool ok, std::string json_text) {
  auto* native = WEBKIT_WEB_VIEW(view->GetNativeBackend());
  // GVariant strings are UTF-8 without NUL; anything else (never written by the host) goes as a script.
  const auto is_variant_string = [](const std::string& s) {
    return s.find('\0') == std::string::npos && commands::is_valid_utf8(s);
  };
  if (json_text.size() < kReplyAsArgumentFrom || !is_variant_string(json_text) || !is_variant_string(nonce)) {
    evaluate_script(view, reply_script(nonce, id, ok, std::move(json_text)));
    return;
  }
  // A long reply goes over as a string argument that the page parses as JSON: WebKit copies
  // it across as it is, and JSON.parse reads escaped text faster than the script parser does.
  GVariantBuilder args;
  g_variant_builder_init(&args, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&args, "{sv}", "n", g_variant_new_string(nonce.c_str()));
  g_variant_builder_add(&args, "{sv}", "i", g_variant_new_double(static_cast<double>(id)));
  auto* text = new std::string(std::move(json_text));
  GBytes* bytes = g_bytes_new_with_free_func(text->c_str(), text->size() + 1,
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, text);
  g_variant_builder_add(&args, "{sv}", "t", g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, bytes, TRUE));
  g_bytes_unref(bytes);
  webkit_web_view_call_async_javascript_function(native, ok ? kReplyTextOk : kReplyTextFailed, -1,
                                                 g_variant_builder_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
}

void load_start_page(wxWebView* view) {
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view->GetNativeBackend()), app_start_url().c_str());
}

}  // namespace cv::host
