#pragma once
// The host end of the script bridge: every call from the page is answered exactly once
// (unless its page is gone); host-service calls are checked against the permission set and
// run on the UI thread, the sixteen host commands run on the command worker in order.
#include "bridge_message.h"
#include "command_worker.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace cv::host {

// Answers one call; `json_text` is the result, or the error as a JSON value.
using ReplyFn = std::function<void(bool ok, const std::string& json_text)>;
// Handles "plugin:..." calls that the permission set allows. Must call `reply` once,
// now or later, on the UI thread.
using ServiceHandler = std::function<void(const std::string& cmd, const Json& args, ReplyFn reply)>;
// Runs a function on the UI thread soon (wxApp::CallAfter in the app).
using UiPost = std::function<void(std::function<void()>)>;

class Bridge {
 public:
  Bridge(std::function<void(const std::string& script)> evaluate, UiPost post_to_ui);

  void set_service_handler(ServiceHandler handler) { services_ = std::move(handler); }

  // UI thread.
  void on_message(const std::string& text);
  void on_page_committed();

  // App events to the page. Kept until the page listens to that event, so nothing sent
  // while the page loads is lost.
  void emit(const std::string& event, const Json& payload);
  bool has_listener(const std::string& event) const;
  void add_listener(const std::string& event, std::uint64_t id);
  void remove_listener(const std::string& event, std::uint64_t id);

  // Runs a job on the command worker, behind every call already queued.
  void run_on_worker(std::function<void()> job) { worker_.post(std::move(job)); }

 private:
  void handle_invoke(const BridgeMessage& msg);
  ReplyFn reply_to(const std::string& nonce, std::uint64_t id);
  void flush_pending_events(const std::string& event);

  std::function<void(const std::string&)> evaluate_;
  UiPost post_to_ui_;
  ServiceHandler services_;
  std::shared_ptr<std::atomic<std::uint64_t>> generation_;
  std::string page_nonce_;
  std::map<std::string, std::set<std::uint64_t>> listeners_;
  std::map<std::string, std::deque<std::string>> pending_events_;  // event -> payload JSON
  CommandWorker worker_;
};

}  // namespace cv::host
