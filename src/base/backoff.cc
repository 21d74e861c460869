/*
 * Keeps two values: step_ doubles up to the longest pause without jitter, and next_ is the pause
 * really waited, so the random part of one pause does not carry into later ones.
 */
#include "base/backoff.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>

#include "base/server_view.h"

namespace ao {

Backoff::Backoff(Pauses pauses)
    : pauses_(pauses), step_(pauses.first), next_(withJitter(pauses.first)) {}

void Backoff::cutTo(Clock::time_point deadline) {
  // Rounded up so that the pause does not end just before the deadline; a past deadline gives
  // zero.
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  next_ = std::clamp(left, std::chrono::milliseconds(0), next_);
}

bool Backoff::wait(const ServerView* server) {
  const std::chrono::milliseconds pause = next_;
  step_ = std::min(step_ * 2, pauses_.longest);
  next_ = withJitter(step_);
  if (server != nullptr) return server->pause(pause);
  std::this_thread::sleep_for(pause);
  return true;
}

std::chrono::milliseconds Backoff::withJitter(std::chrono::milliseconds pause) const {
  if (!pauses_.jitter) return pause;
  thread_local std::minstd_rand random{std::random_device{}()};
  std::uniform_real_distribution<double> factor(0.75, 1.25);
  // Applied after the cap: 8000 ms becomes 6000 to 10000 ms.
  return std::chrono::milliseconds(
      static_cast<int64_t>(static_cast<double>(pause.count()) * factor(random)));
}

}  // namespace ao
