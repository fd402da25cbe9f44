#include "host/webview/web_view.h"

#include <wx/webview.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace cv::host {
namespace {

struct Settle {
  std::function<void()> done;
  guint timeout = 0;
  bool finished = false;
  void finish() {
    if (finished) return;
    finished = true;
    if (timeout) g_source_remove(timeout);
    timeout = 0;
    if (done) done();
  }
};

using Held = std::shared_ptr<Settle>;

constexpr guint kCommitDelayMs = 600;

using Next = void (*)(WebKitWebsiteDataManager*, Held*);

// Fetches the local-storage entries (only to wait for the answer), then runs `next`.
void fetch_then(WebKitWebsiteDataManager* manager, Held* held, Next next) {
  struct Call {
    WebKitWebsiteDataManager* manager;
    Held* held;
    Next next;
  };
  webkit_website_data_manager_fetch(
      manager, WEBKIT_WEBSITE_DATA_LOCAL_STORAGE, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        GList* list = webkit_website_data_manager_fetch_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(webkit_website_data_unref));
        call->next(call->manager, call->held);
      },
      new Call{manager, held, next});
}

void release(gpointer data) { delete static_cast<Held*>(data); }

}  // namespace

void settle_web_storage(wxWebView* view, int limit_ms, std::function<void()> done) {
  auto settle = std::make_shared<Settle>();
  settle->done = std::move(done);
  if (!view) return settle->finish();
  auto* native = WEBKIT_WEB_VIEW(view->GetNativeBackend());
  WebKitWebsiteDataManager* manager = webkit_web_context_get_website_data_manager(webkit_web_view_get_context(native));
  settle->timeout = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(limit_ms),
      [](gpointer data) -> gboolean {
        Held& held = *static_cast<Held*>(data);
        held->timeout = 0;
        held->finish();
        return G_SOURCE_REMOVE;
      },
      new Held(settle), release);
  // The network process answers a fetch of local storage on its storage queue, after the
  // storage messages the page sent before it: a barrier behind the page's last writes. It
  // keeps local storage in SQLite and commits the open transaction on that queue half a
  // second after the transaction's first write, not when the app ends; a second fetch sent
  // once that time has passed is answered only after the commit ran.
  fetch_then(manager, new Held(settle), [](WebKitWebsiteDataManager* manager, Held* held) {
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, kCommitDelayMs,
        [](gpointer data) -> gboolean {
          auto* step = static_cast<std::pair<WebKitWebsiteDataManager*, Held*>*>(data);
          fetch_then(step->first, step->second, [](WebKitWebsiteDataManager*, Held* last) {
            (*last)->finish();
            delete last;
          });
          step->second = nullptr;
          return G_SOURCE_REMOVE;
        },
        new std::pair<WebKitWebsiteDataManager*, Held*>(manager, held),
        [](gpointer data) {
          auto* step = static_cast<std::pair<WebKitWebsiteDataManager*, Held*>*>(data);
          delete step->second;
          delete step;
        });
  });
}

}  // namespace cv::host
