/*
 * In test builds with CORVANE_ALLOW_AUTOMATION set to 1, lets WebKit automation sessions drive the
 * app's own view. allow_automation_when_requested enables automation on the context and flips the
 * view class's default, so it must run before wx creates the view. offer_view_to_automation then
 * records that view in g_automation_view, which on_create_web_view hands to each session instead
 * of a new view.
 */
#include "webkitgtk_compat.h"

#include <cstdlib>
#include <cstring>

namespace cv::host::compat {
namespace {

WebKitWebView* g_automation_view = nullptr;

bool automation_requested() {
#ifdef CV_TEST_BUILD
  const char* v = std::getenv("CORVANE_ALLOW_AUTOMATION");
  return v && std::strcmp(v, "1") == 0;
#else
  return false;
#endif
}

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

void allow_automation_when_requested(WebKitWebContext* context) {
  if (!automation_requested()) return;
  webkit_web_context_set_automation_allowed(context, TRUE);
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  // wx creates its view with webkit_web_view_new(); construct-only properties take their
  // class default, so the default is what must change. Removal condition: wx passing
  // properties at construction.
  auto* klass = G_OBJECT_CLASS(g_type_class_ref(WEBKIT_TYPE_WEB_VIEW));
  // This changes the class default for every view created afterwards in this process, not for one
  // view.
  if (GParamSpec* spec = g_object_class_find_property(klass, "is-controlled-by-automation"))
    G_PARAM_SPEC_BOOLEAN(spec)->default_value = TRUE;
}

void offer_view_to_automation(WebKitWebView* view) {
  if (automation_requested()) g_automation_view = view;
}

}  // namespace cv::host::compat
