// The updater's requests against a scripted loopback server: redirects, caps, stalls, a
// download that drips just above the speed floor, and the order of the download's events.
#include "host/updater/update_fetch.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "loopback_listener.h"

using namespace cv::updater;

namespace {

// Answers each request path with a scripted raw response; "stall" paths send their headers
// and then nothing more until the test ends.
class ScriptedServer {
 public:
  // The serving thread starts in the body, after every member it uses (the listener, stop_, and
  // the drip and open lists) has been built.
  explicit ScriptedServer(std::map<std::string, std::string> routes) : routes_(std::move(routes)) {
    thread_ = std::thread([this] { serve(); });
  }
  // stop_ is only read between connections and between drip bytes, so the listener is closed as
  // well. thread_ is joined before drips_ and open_ are read, because serve() is the only code
  // that appends to them. Stalled sockets are closed last.
  ~ScriptedServer() {
    stop_ = true;
    listener_.close();
    thread_.join();
    for (auto& d : drips_) d.join();
    for (int c : open_) close(c);
  }
  std::string url(const std::string& path) const { return listener_.url(path); }
  // Counts accepted connections. It is atomic because serve() increments it on its own thread.
  int requests() const { return accepted_; }

 private:
  // Handles one connection at a time: it reads the head, answers from routes_, and then closes the
  // socket, keeps it, or hands it to a drip thread.
  void serve() {
    while (!stop_) {
      const int c = accept(listener_.fd(), nullptr, nullptr);
      if (c < 0) return;
      ++accepted_;
      std::string request;
      char buf[4096];
      // Reads until the blank line that ends the head. A body is never read, and a client that
      // closes or errors early ends the read with whatever has arrived.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = read(c, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      // The path is the text between the first two spaces. "GET /hop1 HTTP/1.1" gives sp 3 and the
      // next space at 9, so substr(4, 5) is "/hop1".
      const auto sp = request.find(' ');
      const std::string path = request.substr(sp + 1, request.find(' ', sp + 1) - sp - 1);
      const auto it = routes_.find(path);
      // An unscripted path gets an empty 404 rather than no answer.
      const std::string answer = it != routes_.end() ? it->second : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      (void)!write(c, answer.data(), answer.size());
      // The /drip check comes first. "/stall-feed" starts with "/stall", so it too is left open
      // and silent after its partial body.
      if (path.starts_with("/drip")) drips_.emplace_back([this, c] { drip(c); });
      else if (path.starts_with("/stall")) open_.push_back(c);  // kept open, silent
      else close(c);
    }
  }

  // One byte every 50 ms (20 bytes/s, above a 1 byte/s floor) until the client goes away:
  // a 100,000-byte answer would take well over an hour.
  void drip(int c) {
    while (!stop_ && send(c, "d", 1, MSG_NOSIGNAL) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Reached when stop_ is set or when a send fails because the client has gone. MSG_NOSIGNAL
    // keeps that failure from raising SIGPIPE.
    close(c);
  }

  std::map<std::string, std::string> routes_;
  cv::test_support::LoopbackListener listener_;
  // Read by serve() and by every drip thread, and set only by the destructor.
  std::atomic<bool> stop_{false};
  std::atomic<int> accepted_{0};
  std::thread thread_;
  std::vector<std::thread> drips_;
  // Stalled connections stay open here until the destructor, so the client sees silence rather
  // than the end of the stream.
  std::vector<int> open_;
};

// The Content-Length always matches the body, so a client reads exactly that many bytes.
std::string ok(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}
// The target may be a path on this server, such as "/feed", or a whole URL with another scheme or
// host.
std::string redirect(const std::string& to) {
  return "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// Plain http is allowed because the server listens on loopback without TLS. A stalled transfer
// meets the floor of 1 byte within 1 second, and max_bytes of 1000 sits one byte below the
// 1001-byte /big body.
FetchLimits test_limits() {
  FetchLimits l;
  l.rule.allow_loopback_http = true;
  l.connect_timeout_s = 2;
  l.total_timeout_s = 0;
  l.low_speed_bytes = 1;
  l.low_speed_time_s = 1;
  l.max_bytes = 1000;
  return l;
}

}  // namespace

TEST(UpdateFetch, RedirectsCapsAndFailures) {
  std::map<std::string, std::string> routes = {
      {"/feed", ok("{\"version\":\"0.3.0\"}")},
      {"/big", ok(std::string(1001, 'x'))},
      {"/error", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\nConnection: close\r\n\r\noops"},
      {"/to-plain-http", redirect("http://198.51.100.7/feed")},
      {"/to-file", redirect("file:///etc/passwd")},
      {"/stall-feed", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n{"},
  };
  // From /hop0 the chain is six redirects and from /hop1 it is five, so the two requests land on
  // either side of the limit.
  for (int i = 0; i < 6; ++i)  // /hop0 -> ... -> /hop5 -> /feed: six redirects
    routes["/hop" + std::to_string(i)] = redirect(i == 5 ? "/feed" : "/hop" + std::to_string(i + 1));
  ScriptedServer server(routes);
  const FetchLimits limits = test_limits();

  auto text = fetch_text(server.url("/hop1"), limits);  // five redirects: allowed
  ASSERT_EQ(text.index(), 0u) << std::get<1>(text);
  EXPECT_EQ(std::get<0>(text), "{\"version\":\"0.3.0\"}");

  struct Case {
    const char* path;
    const char* error;
  };
  // /stall-feed announces 50 bytes but sends one, so only the speed floor can end it. The two
  // redirect cases fail on their target's scheme, even though the redirect itself arrived over
  // allowed loopback http.
  for (const Case& c : {Case{"/hop0", "too many redirects"}, Case{"/big", "larger than 1000 bytes"},
                        Case{"/error", "answered 500"}, Case{"/to-plain-http", "must use https"},
                        Case{"/to-file", "must use https"}, Case{"/stall-feed", "failed"}}) {
    auto result = fetch_text(server.url(c.path), limits);
    ASSERT_EQ(result.index(), 1u) << c.path;
    EXPECT_NE(std::get<1>(result).find(c.error), std::string::npos) << c.path << ": " << std::get<1>(result);
  }
  // Without the test rule, the loopback server's plain http is refused before any request.
  auto plain = fetch_text(server.url("/feed"), FetchLimits{});
  ASSERT_EQ(plain.index(), 1u);
  EXPECT_NE(std::get<1>(plain).find("must use https"), std::string::npos);
}

TEST(UpdateFetch, StalledServerEndsTheRequest) {
  // Headers, then silence: without the speed floor the request would wait forever.
  ScriptedServer server(std::map<std::string, std::string>{{"/stall", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"}});
  std::vector<std::string> events;
  // The start callback gets the announced length, recorded as 0 when there is none. The progress
  // callback gets each chunk's size.
  const DownloadEvents record{[&](std::optional<std::uint64_t> n) { events.push_back("Started " + std::to_string(n.value_or(0))); },
                              [&](std::uint64_t n) { events.push_back("Progress " + std::to_string(n)); }};
  auto result = download_file(server.url("/stall"), test_limits(), record);
  ASSERT_EQ(result.index(), 1u);
  EXPECT_NE(std::get<1>(result).find("failed"), std::string::npos) << std::get<1>(result);
  // The start event carries Content-Length 100, and the only progress is the 3 bytes of "abc"
  // before the silence.
  EXPECT_EQ(events, (std::vector<std::string>{"Started 100", "Progress 3"}));
}

TEST(UpdateFetch, DownloadReportsStartThenEveryChunk) {
  const std::string body(700, 'b');
  ScriptedServer server(std::map<std::string, std::string>{{"/file", ok(body)}, {"/moved", redirect("/file")}});
  std::vector<std::string> events;
  std::uint64_t sum = 0;
  const DownloadEvents record{[&](std::optional<std::uint64_t> n) { events.push_back("Started " + std::to_string(n.value_or(0))); },
                              [&](std::uint64_t n) {
                                // Consecutive chunks fold into one entry, so the check holds
                                // however the 700 bytes are split. sum confirms they add up.
                                if (events.back() != "Progress") events.push_back("Progress");
                                sum += n;
                              }};
  auto result = download_file(server.url("/moved"), test_limits(), record);
  ASSERT_EQ(result.index(), 0u) << std::get<1>(result);
  EXPECT_EQ(std::get<0>(result).size(), body.size());
  EXPECT_EQ(events, (std::vector<std::string>{"Started 700", "Progress"}));  // the redirect's own answer is not reported
  EXPECT_EQ(sum, body.size());
}

TEST(UpdateFetch, TheWholeDownloadIsBoundedByTime) {
  FetchLimits l;
  l.min_average_bytes_per_s = 8192;
  l.average_grace_s = 60;
  l.max_total_s = 7200;
  struct Case {
    std::optional<std::uint64_t> length;
    long bound;
  };
  // The bound is the grace plus the announced length divided by the floor, rounded up, then capped
  // by max_total_s. 36,000,000 / 8192 is 4394.5, giving 4395 + 60. One byte gives 1 + 60. 512 MiB
  // needs 65,536 s plus grace, which is above 7200.
  for (const Case& c : {Case{36'000'000, 60 + 4395},  // 36 MB at 8 KiB/s, rounded up
                        Case{0, 60}, Case{1, 61},
                        Case{512ull << 20, 7200},      // the size cap would take 18 hours: the overall cap
                        Case{std::nullopt, 7200}}) {   // no length announced: the overall cap
    EXPECT_EQ(time_bound_s(l, c.length), c.bound) << c.length.value_or(0);
  }
  EXPECT_EQ(time_bound_s(FetchLimits{}, 1000), 0) << "no bound unless asked for";
}

TEST(UpdateFetch, ADownloadDrippingAboveTheSpeedFloorEndsAtItsTimeBound) {
  ScriptedServer server(std::map<std::string, std::string>{
      {"/drip", "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"}, {"/file", ok(std::string(700, 'b'))}});
  FetchLimits limits = test_limits();
  limits.max_bytes = 0;
  // The bound here is 1 + 100,000 / 100,000 = 2 seconds, the same as max_total_s. Meanwhile 20
  // bytes per second stays above the 1 byte per second floor, so only the time bound can stop the
  // download.
  limits.min_average_bytes_per_s = 100'000;  // the grace alone, then...
  limits.average_grace_s = 1;
  limits.max_total_s = 2;                    // ...never longer than this
  std::vector<std::string> events;
  std::uint64_t received = 0;
  const DownloadEvents record{[&](std::optional<std::uint64_t> n) { events.push_back("Started " + std::to_string(n.value_or(0))); },
                              [&](std::uint64_t n) { received += n; }};
  auto result = download_file(server.url("/drip"), limits, record);
  ASSERT_EQ(result.index(), 1u) << "a download that would take an hour must not succeed";
  const std::string& error = std::get<1>(result);
  EXPECT_NE(error.find("did not finish within 2 seconds"), std::string::npos) << error;
  EXPECT_NE(error.find("check for updates to try again"), std::string::npos) << error;
  // No progress entry appears because this progress callback only adds to received.
  EXPECT_EQ(events, (std::vector<std::string>{"Started 100000"}));
  EXPECT_LT(received, 100'000u);

  // Nothing of the failed download stays behind: the next one works.
  limits.average_grace_s = limits.max_total_s = 600;
  auto again = download_file(server.url("/file"), limits, DownloadEvents{});
  ASSERT_EQ(again.index(), 0u) << std::get<1>(again);
  EXPECT_EQ(std::get<0>(again).size(), 700u);
}
