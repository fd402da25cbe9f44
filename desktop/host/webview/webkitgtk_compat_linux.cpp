#include "host/webview/webkitgtk_compat.h"

#include <cstdlib>
#include <cstring>

namespace cv::host::compat {
namespace {

WebKitWebView* g_automation_view = nullptr;


WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer) { return g_automation_view; }

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "corvane-studio");
  webkit_application_info_set_version(info, 0, 2, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), nullptr);
}

}  // namespace

bool automation_requested() {
#ifdef CV_TEST_BUILD
  const char* v = std::getenv("CORVANE_ALLOW_AUTOMATION");
  return v && std::strcmp(v, "1") == 0;
#else
  return false;
#endif
}

bool product_rendering_requested() {
#ifdef CV_TEST_BUILD
  const char* v = std::getenv("CORVANE_PRODUCT_RENDERING");
  return v && std::strcmp(v, "1") == 0;
#else
  return false;
#endif
}

void load_test_web_extensions_when_requested(WebKitWebContext* context) {
#ifdef CV_TEST_BUILD
  const char* dir = std::getenv("CORVANE_TEST_WEB_EXTENSIONS");
  if (dir && *dir) webkit_web_context_set_web_extensions_directory(context, dir);
#else
  (void)context;
#endif
}

void allow_automation_when_requested(WebKitWebContext* context) {
  if (!automation_requested()) return;
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  // wx creates its view with webkit_web_view_new(); construct-only properties take their
  // class default, so the default is what must change. Removal condition: wx passing
  // properties at construction.
  auto* klass = G_OBJECT_CLASS(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
  if (GParamSpec* spec = g_object_class_find_property(klass, "is-controlled-by-automation"))
    G_PARAM_SPEC_BOOLEAN(spec)->default_value = TRUE;
}

void offer_view_to_automation(WebKitWebView* view) {
  if (automation_requested()) g_automation_view = view;
}

// wx 3.2.2 connects its own "create" and "decide-policy" handlers; its "create" hands the
// view itself back as the new window, on which WebKit 2.50 aborts the process. They must
// go, not merely be outrun: GLib runs handlers in connection order. And
// g_signal_handlers_disconnect_matched() with G_SIGNAL_MATCH_ID alone matches nothing (it
// needs a closure, function or data in the mask), so each handler is looked up by the
// signal id and disconnected by its own id. Removal condition: wx no longer connecting
// these signals, or letting the application create the view.
void take_over_signal(gpointer instance, const char* signal, GCallback callback, gpointer data) {
  const guint id = g_signal_lookup(signal, G_OBJECT_TYPE(instance));
  while (const gulong handler = g_signal_handler_find(instance, G_SIGNAL_MATCH_ID, id, 0, nullptr, nullptr, nullptr))
    g_signal_handler_disconnect(instance, handler);
  g_signal_connect(instance, signal, callback, data);
}

// wx creates the view and starts its first load inside wxWebView::Create(), before the
// view's settings can be reached; switching hardware acceleration off after a load has
// started made the web process exit. "hardware-acceleration-policy" is a construct
// property of WebKitSettings, so its class default is what every new view's settings
// start with. Removal condition: wx taking settings (or a settings object) at creation.
void create_views_without_hardware_acceleration() {
  auto* klass = G_OBJECT_CLASS(g_type_class_ref(WEBKIT_TYPE_SETTINGS));
  if (GParamSpec* spec = g_object_class_find_property(klass, "hardware-acceleration-policy"))
    G_PARAM_SPEC_ENUM(spec)->default_value = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;
}

}  // namespace cv::host::compat
