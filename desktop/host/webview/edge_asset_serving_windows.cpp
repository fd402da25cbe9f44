// The app's files for WebView2: a WebResourceRequested handler filtered to the app's
// origin answers every request there from the embedded table, so the page never touches
// the network or the disk. Needs the WebView2 SDK (CV_HAVE_WEBVIEW2); without it wx has
// no Edge backend, so no view ever asks for the files this way.
#include "host/webview/edge_asset_serving.h"

#include "host/webview/edge_webview2_windows.h"

#if CV_HAVE_WEBVIEW2

#include "host/assets/asset_lookup.h"

#include <wx/webview.h>

#include <shlwapi.h>

#include <atomic>
#include <string_view>

namespace cv::host {
namespace {

// Two passes: the first measures the UTF-16 length, the second fills a buffer of exactly that
// size. Empty input returns early because a zero length would make the call fail.
std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
  return out;
}

// The same two-pass conversion, back to UTF-8.
std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Any status other than 200 and 404 is sent with the 500 phrase.
const wchar_t* reason_phrase(int status) {
  switch (status) {
    case 200: return L"OK";
    case 404: return L"Not Found";
    default: return L"Internal Server Error";
  }
}

// A hand-written COM handler. The count starts at 1 for its creator, and it holds its own
// reference to the environment, dropped when the last Release deletes it through the private
// destructor.
class AssetRequestHandler final : public ICoreWebView2WebResourceRequestedEventHandler {
 public:
  AssetRequestHandler(ICoreWebView2Environment* environment, std::string origin)
      : environment_(environment), origin_(std::move(origin)) {
    environment_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == __uuidof(ICoreWebView2WebResourceRequestedEventHandler)) {
      *out = static_cast<ICoreWebView2WebResourceRequestedEventHandler*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) override {
    ICoreWebView2WebResourceRequest* request = nullptr;
    // Each early return sets no response, so the request is left as it came.
    if (FAILED(args->get_Request(&request)) || !request) return S_OK;
    LPWSTR uri = nullptr;
    const HRESULT got = request->get_Uri(&uri);
    request->Release();
    if (FAILED(got) || !uri) return S_OK;
    const std::string address = narrow(uri);
    CoTaskMemFree(uri);
    // The filter matches by pattern; only the exact origin is ours.
    if (address.compare(0, origin_.size(), origin_) != 0) return S_OK;
    std::string path = address.substr(origin_.size());
    if (!path.empty() && path.front() != '/') return S_OK;

    const AssetResponse asset = serve_asset(path.empty() ? "/" : path);
    // SHCreateMemStream copies the bytes into the stream, so the asset's buffer need not outlive
    // it.
    IStream* body = SHCreateMemStream(reinterpret_cast<const BYTE*>(asset.body.data()),
                                      static_cast<UINT>(asset.body.size()));
    const std::wstring headers = L"Content-Type: " + wide(asset.content_type);
    ICoreWebView2WebResourceResponse* response = nullptr;
    if (body && SUCCEEDED(environment_->CreateWebResourceResponse(body, asset.status, reason_phrase(asset.status),
                                                                  headers.c_str(), &response))) {
      args->put_Response(response);
      response->Release();
    }
    // The response holds its own reference to the stream, so this one is released either way.
    if (body) body->Release();
    return S_OK;
  }

 private:
  ~AssetRequestHandler() { environment_->Release(); }

  std::atomic<ULONG> refs_{1};
  ICoreWebView2Environment* environment_;
  std::string origin_;
};

}  // namespace

bool serve_app_files(wxWebView* view, const std::string& origin) {
  auto* core = static_cast<ICoreWebView2*>(view->GetNativeBackend());
  // There is no native control until wx has created it; false makes the caller try again on a
  // later navigation.
  if (!core) return false;
  ICoreWebView2_2* core2 = nullptr;
  if (FAILED(core->QueryInterface(IID_PPV_ARGS(&core2))) || !core2) return false;
  ICoreWebView2Environment* environment = nullptr;
  const HRESULT got = core2->get_Environment(&environment);
  core2->Release();
  if (FAILED(got) || !environment) return false;

  const std::wstring filter = wide(origin) + L"/*";
  core->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
  auto* handler = new AssetRequestHandler(environment, origin);
  EventRegistrationToken token{};
  // The token is not kept, so the handler stays registered for the life of the view.
  core->add_WebResourceRequested(handler, &token);
  // The event source holds its own reference, so releasing the creator's reference leaves the
  // handler alive while it is registered.
  handler->Release();
  environment->Release();
  return true;
}

}  // namespace cv::host

#else

namespace cv::host {

// Without the WebView2 SDK there is no control to attach to, so serving is never set up.
bool serve_app_files(wxWebView*, const std::string&) { return false; }

}  // namespace cv::host

#endif
