/* A WebKitGTK web process extension for the benchmarks only: it gives every page a global
 * `__benchCollectGarbage()` that runs a full, synchronous JavaScript collection and hands
 * freed C heap back, so memory figures are taken after garbage is gone rather than whenever
 * the engine's own timers last ran. Loaded by test builds of the app (and the bare program)
 * from the folder named by CORVANE_TEST_WEB_EXTENSIONS.
 *   cc -shared -fPIC gc_extension.c -o libbench-gc.so $(pkg-config --cflags --libs webkit2gtk-web-extension-4.0)
 */
#include <JavaScriptCore/JavaScript.h>
#include <malloc.h>
#include <webkit2/webkit-web-extension.h>

/* Exported by JavaScriptCore for its own tests; declared here since its header is private. */
extern void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);

static JSValueRef collect(JSContextRef ctx, JSObjectRef fn, JSObjectRef self, size_t argc, const JSValueRef argv[],
                          JSValueRef *exception) {
  (void)fn, (void)self, (void)argc, (void)argv, (void)exception;
  JSSynchronousGarbageCollectForDebugging(ctx);
  malloc_trim(0);
  return JSValueMakeUndefined(ctx);
}

static void on_window_object_cleared(WebKitScriptWorld *world, WebKitWebPage *page, WebKitFrame *frame, gpointer unused) {
  (void)page, (void)unused;
  JSGlobalContextRef ctx = webkit_frame_get_javascript_context_for_script_world(frame, world);
  JSStringRef name = JSStringCreateWithUTF8CString("__benchCollectGarbage");
  JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), name, JSObjectMakeFunctionWithCallback(ctx, name, collect),
                      kJSPropertyAttributeDontEnum, NULL);
  JSStringRelease(name);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension *extension) {
  (void)extension;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared), NULL);
}
