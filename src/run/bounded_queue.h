#pragma once
// A first-in first-out queue of whole records between the producers of a run and its
// writer, or of pages between a scan and its page tasks: a push waits while the queue is full,
// a take waits while it is empty and open. Any number of producers and consumers.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "common_utils/log/log.h"

namespace ao {

template <class T>
class BoundedQueue {
 public:
  // A capacity of 0 is taken as 1, so that a push can ever succeed.
  explicit BoundedQueue(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;

  // Waits for room. False, with a log line, when the queue is closed: before the push or
  // while it waited. A push after close is a fault of the producer; the record is dropped.
  bool push(T item) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [this] { return closed_ || items_.size() < capacity_; });
    if (closed_) {
      lock.unlock();
      common_utils::log::Info("push", common_utils::log::Error("queue closed: record dropped"));
      return false;
    }
    items_.push_back(std::move(item));
    lock.unlock();
    not_empty_.notify_one();
    return true;
  }

  // The oldest record; waits while the queue is empty and open. nullopt once the queue is
  // closed and empty.
  std::optional<T> take() {
    std::unique_lock lock(mutex_);
    not_empty_.wait(lock, [this] { return closed_ || !items_.empty(); });
    if (items_.empty()) return std::nullopt;
    std::optional<T> item(std::move(items_.front()));
    items_.pop_front();
    lock.unlock();
    not_full_.notify_one();
    return item;
  }

  // Up to `most` (at least one) of the oldest records, appended to `out` in order; waits while
  // the queue is empty and open. 0 once the queue is closed and empty. The producers waiting
  // for the room it makes are woken once, not once per record: a consumer that takes a full
  // queue's records one at a time pays a producer's wake-up for each of them, and the producer
  // pushes one record and waits again. When `out` is empty and the queue holds no more than
  // `most`, the two swap their contents, so that the producers are not kept from the lock
  // while records are moved.
  size_t takeSome(std::deque<T>& out, size_t most) {
    std::unique_lock lock(mutex_);
    not_empty_.wait(lock, [this] { return closed_ || !items_.empty(); });
    const size_t count = std::min(std::max<size_t>(most, 1), items_.size());
    if (out.empty() && count == items_.size()) {
      out.swap(items_);
    } else {
      for (size_t i = 0; i < count; ++i) {
        out.push_back(std::move(items_.front()));
        items_.pop_front();
      }
    }
    lock.unlock();
    if (count == 1) {
      not_full_.notify_one();
    } else if (count > 1) {
      not_full_.notify_all();
    }
    return count;
  }

  // No more pushes; the records already in the queue can still be taken. Idempotent.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    not_full_.notify_all();
    not_empty_.notify_all();
  }

  size_t size() const {
    std::lock_guard lock(mutex_);
    return items_.size();
  }

  size_t capacity() const { return capacity_; }

  bool closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

 private:
  const size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable not_full_;
  std::condition_variable not_empty_;
  std::deque<T> items_;
  bool closed_ = false;
};

// Closes a producer's queue when the producer ends, on every path, so that its consumers
// always learn that no more items will come.
template <class T>
class CloseOnExit {
 public:
  explicit CloseOnExit(BoundedQueue<T>& queue) : queue_(queue) {}
  CloseOnExit(const CloseOnExit&) = delete;
  CloseOnExit& operator=(const CloseOnExit&) = delete;
  ~CloseOnExit() { queue_.close(); }

 private:
  BoundedQueue<T>& queue_;
};

}  // namespace ao
