#pragma once
// WebKitGTK version differences and engine workarounds, each in one named place.
#include <webkit2/webkit2.h>

namespace cv::host::compat {

// WebDriver (WebKitWebDriver) needs automation allowed on the context and views created
// with is-controlled-by-automation, a construct-only property that wx never sets. Test
// builds only, and only with CORVANE_ALLOW_AUTOMATION=1 in the environment.
void allow_automation_when_requested(WebKitWebContext* context);
void offer_view_to_automation(WebKitWebView* view);
bool automation_requested();

// Test builds only, for the benchmarks. CORVANE_PRODUCT_RENDERING=1 keeps the product's own
// acceleration choice under WebDriver (memory is measured as users run the app; such a run
// takes no screenshots). CORVANE_TEST_WEB_EXTENSIONS names a folder of web process
// extensions (the benchmarks' garbage-collection hook).
bool product_rendering_requested();
void load_test_web_extensions_when_requested(WebKitWebContext* context);

// Replaces every handler connected to `signal` on `instance` (wx's own) with `callback`.
void take_over_signal(gpointer instance, const char* signal, GCallback callback, gpointer data);

// Makes every web view created from now on start with hardware acceleration off, before
// its first load. For software GL only, and not under WebDriver: WebKitGTK 2.50's automation
// snapshot (the screenshot command) never completes for a view without compositing.
// Removal condition: screenshots of non-composited views working under WebKitWebDriver.
void create_views_without_hardware_acceleration();

}  // namespace cv::host::compat
