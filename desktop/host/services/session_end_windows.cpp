#include "host/services/session_end.h"

#include "host/services/process_control.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/timer.h>

namespace cv::host {

void end_with_session(std::function<void()> quit) {
  // Handled, never vetoed, and not passed on to wx's default (see the header).
  wxTheApp->Bind(wxEVT_QUERY_END_SESSION, [](wxCloseEvent&) {});
  // Windows may end the process as soon as this handler returns: the quit runs in a loop
  // of its own inside it, and the limit ends the process if the quit has not.
  wxTheApp->Bind(wxEVT_END_SESSION, [quit](wxCloseEvent&) {
    wxTimer limit;
    limit.Bind(wxEVT_TIMER, [](wxTimerEvent&) { exit_process(0); });
    limit.StartOnce(kSessionEndLimitMs);
    quit();
    wxGUIEventLoop loop;
    loop.Run();
    exit_process(0);  // only reached if something stopped the loop before the quit ended
  });
}

}  // namespace cv::host
