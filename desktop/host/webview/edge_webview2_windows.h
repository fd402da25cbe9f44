#pragma once
// The WebView2 SDK's header for the Edge parts of the host, where the build has the SDK
// (CMake defines CV_HAVE_WEBVIEW2 from CV_WEBVIEW2_SDK_DIR; nothing else decides it).
//
// The header is MIDL's output for MSVC: mingw-w64 gives its interfaces no GUID of their
// own, so __uuidof (behind IID_PPV_ARGS and wx's Callback) needs one declared for every
// interface the host asks for by type. The values are the header's own IIDs.
#if CV_HAVE_WEBVIEW2

// windows.h as wx includes it (winsock2.h before it), so wx headers after this agree.
#include <wx/defs.h>
#include <wx/msw/wrapwin.h>

#include <objbase.h>

#include <WebView2.h>

#ifdef __MINGW32__
__CRT_UUID_DECL(ICoreWebView2_2, 0x9E8F0CF8, 0xE670, 0x4B5E, 0xB2, 0xBC, 0x73, 0xE0, 0x61, 0xE3, 0x18, 0x4C);
__CRT_UUID_DECL(ICoreWebView2_11, 0x0be78e56, 0xc193, 0x4051, 0xb9, 0x43, 0x23, 0xb4, 0x60, 0xc0, 0x8b, 0xdb);
__CRT_UUID_DECL(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, 0x4e8a3389, 0xc9d8, 0x4bd2, 0xb6, 0xb5,
                0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d);
__CRT_UUID_DECL(ICoreWebView2ContentLoadingEventHandler, 0x364471e7, 0xf2be, 0x4910, 0xbd, 0xba, 0xd7, 0x20, 0x77,
                0xd5, 0x1c, 0x4b);
__CRT_UUID_DECL(ICoreWebView2NavigationStartingEventHandler, 0x9adbe429, 0xf36d, 0x432b, 0x9d, 0xdc, 0xf8, 0x88, 0x1f,
                0xbd, 0x76, 0xe3);
__CRT_UUID_DECL(ICoreWebView2ProcessFailedEventHandler, 0x79e0aea4, 0x990b, 0x42d9, 0xaa, 0x1d, 0x0f, 0xcc, 0x2e,
                0x5b, 0xc7, 0xf1);
__CRT_UUID_DECL(ICoreWebView2ScriptDialogOpeningEventHandler, 0xef381bf9, 0xafa8, 0x4e37, 0x91, 0xc4, 0x8a, 0xc4,
                0x85, 0x24, 0xbd, 0xfb);
__CRT_UUID_DECL(ICoreWebView2ContextMenuRequestedEventHandler, 0x04d3fe1d, 0xab87, 0x42fb, 0xa8, 0x98, 0xda, 0x24,
                0x1d, 0x35, 0xb6, 0x3c);
__CRT_UUID_DECL(ICoreWebView2WebResourceRequestedEventHandler, 0xab00b74c, 0x15f1, 0x4646, 0x80, 0xe8, 0xe7, 0x63,
                0x41, 0xd2, 0x5d, 0x71);
#endif

#endif
