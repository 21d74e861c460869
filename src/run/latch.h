#pragma once
// A one-way signal between the tasks of a run: set once something is done for good, waited for
// by whoever needs it done. Setting it again changes nothing.

#include <condition_variable>
#include <mutex>

namespace ao {

class Latch {
 public:
  void set() {
    {
      std::lock_guard lock(mutex_);
      set_ = true;
    }
    changed_.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return set_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

}  // namespace ao
