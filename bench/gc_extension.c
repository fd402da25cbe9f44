/* A WebKitGTK web process extension for the benchmarks only: it gives every page a global
 * `__benchCollectGarbage()` that runs a full, synchronous JavaScript collection and hands
 * freed C heap back, so memory figures are taken after garbage is gone rather than whenever
 * the engine's own timers last ran; `__benchHeapStats()`, the JavaScript heap's figures; and
 * `__benchReleaseMemory(level)`, WebKit's memory-pressure release run at once. Loaded by test
 * builds of the app (and the bare program) from the folder named by CORVANE_TEST_WEB_EXTENSIONS.
 *   cc -shared -fPIC gc_extension.c -o libbench-gc.so $(pkg-config --cflags --libs webkit2gtk-web-extension-4.0)
 */
#include <JavaScriptCore/JavaScript.h>
#include <malloc.h>
#include <stdbool.h>
#include <string.h>
#include <webkit2/webkit-web-extension.h>

/* Exported by JavaScriptCore for its own tests; declared here since their header is private. */
extern void JSSynchronousGarbageCollectForDebugging(JSContextRef ctx);
extern JSObjectRef JSGetMemoryUsageStatistics(JSContextRef ctx);

static JSValueRef collect(JSContextRef ctx, JSObjectRef fn, JSObjectRef self, size_t argc, const JSValueRef argv[],
                          JSValueRef *exception) {
  (void)fn, (void)self, (void)argc, (void)argv, (void)exception;
  JSSynchronousGarbageCollectForDebugging(ctx);
  malloc_trim(0);
  return JSValueMakeUndefined(ctx);
}

/* The JavaScript heap's own figures (heapSize, heapCapacity, extraMemorySize, objectCount, ...),
 * to tell memory the page's scripts still reach from memory the engine keeps. */
static JSValueRef heap_stats(JSContextRef ctx, JSObjectRef fn, JSObjectRef self, size_t argc, const JSValueRef argv[],
                             JSValueRef *exception) {
  (void)fn, (void)self, (void)argc, (void)argv, (void)exception;
  return JSGetMemoryUsageStatistics(ctx);
}

/* WebKit's own answer to memory pressure (what the web process does when its footprint passes
 * the thresholds of WebKitMemoryPressureSettings), run at once, to see what the engine's caches
 * and allocators would give back: `__benchReleaseMemory("critical")`, `("noncritical")`, or
 * `("malloc")` for the allocators' free pages alone. C++ entry points of WTF, called by their
 * exported names: MemoryPressureHandler::singleton(), releaseMemory(Critical, Synchronous)
 * (both enums a bool) and releaseFastMallocFreeMemory(). */
extern void *_ZN3WTF21MemoryPressureHandler9singletonEv(void);
extern void _ZN3WTF21MemoryPressureHandler13releaseMemoryENS_8CriticalENS_11SynchronousE(void *self, bool critical,
                                                                                        bool synchronous);
extern void _ZN3WTF27releaseFastMallocFreeMemoryEv(void);

static JSValueRef release_memory(JSContextRef ctx, JSObjectRef fn, JSObjectRef self, size_t argc, const JSValueRef argv[],
                                 JSValueRef *exception) {
  (void)fn, (void)self;
  char level[32] = "";
  if (argc > 0) {
    JSStringRef text = JSValueToStringCopy(ctx, argv[0], exception);
    if (!text) return JSValueMakeUndefined(ctx);
    JSStringGetUTF8CString(text, level, sizeof level);
    JSStringRelease(text);
  }
  if (strcmp(level, "malloc") == 0) {
    _ZN3WTF27releaseFastMallocFreeMemoryEv();
    malloc_trim(0);
  } else {
    _ZN3WTF21MemoryPressureHandler13releaseMemoryENS_8CriticalENS_11SynchronousE(
        _ZN3WTF21MemoryPressureHandler9singletonEv(), strcmp(level, "critical") == 0, true);
  }
  return JSValueMakeUndefined(ctx);
}

static void define(JSGlobalContextRef ctx, const char *name_text, JSObjectCallAsFunctionCallback callback) {
  JSStringRef name = JSStringCreateWithUTF8CString(name_text);
  JSObjectSetProperty(ctx, JSContextGetGlobalObject(ctx), name, JSObjectMakeFunctionWithCallback(ctx, name, callback),
                      kJSPropertyAttributeDontEnum, NULL);
  JSStringRelease(name);
}

static void on_window_object_cleared(WebKitScriptWorld *world, WebKitWebPage *page, WebKitFrame *frame, gpointer unused) {
  (void)page, (void)unused;
  JSGlobalContextRef ctx = webkit_frame_get_javascript_context_for_script_world(frame, world);
  define(ctx, "__benchCollectGarbage", collect);
  define(ctx, "__benchHeapStats", heap_stats);
  define(ctx, "__benchReleaseMemory", release_memory);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension *extension) {
  (void)extension;
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared), NULL);
}
