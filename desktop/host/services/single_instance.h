#pragma once
// One running copy per user. The first process holds a lock and listens for later
// launches; a later launch asks it to reveal its window and ends.
#include <chrono>
#include <functional>

namespace cv::host {

enum class InstanceRole {
  Primary,    // this process runs the app
  Secondary,  // another copy runs and has been asked to reveal itself
};

// How long a later launch waits for the running copy's answer (Windows; the running copy
// answers once its window is up, so this covers its start-up). A copy that hangs does not
// keep the later launch waiting beyond it.
inline constexpr std::chrono::milliseconds kRevealAnswerLimit{20'000};

InstanceRole claim_single_instance(std::chrono::milliseconds answer_limit = kRevealAnswerLimit);

// Primary only: `on_reveal` runs on a background thread for every later launch.
void listen_for_later_launches(std::function<void()> on_reveal);

// Drops the listener, removes its socket, then drops the lock (on exit, and before a
// relaunch so the new process becomes primary).
void release_single_instance();

}  // namespace cv::host
