#pragma once
// What a run's pipelines have done so far, for the progress lines while the run is going (at most
// one per pipeline, and per table of the writer, every kProgressEvery) and for the run summary.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace ao {

inline constexpr std::chrono::seconds kProgressEvery{10};

// True at most once every kProgressEvery, from any thread.
class ProgressDue {
 public:
  bool operator()();

 private:
  std::mutex mutex_;
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

// What one page of a pipeline did.
struct PageCounts {
  int64_t read = 0;           // rows read from the source
  int64_t pushed = 0;         // detail rows pushed onto the queue
  int64_t unreadRows = 0;     // rows read only in part (a cell that could not be read)
  int64_t failedLookups = 0;  // lookups that failed (a statement error, not a row not found)
  int64_t dataWarnings = 0;   // source data the rules handle by design
  // Lookups asked by their own statement although the page's lookups were fetched for the
  // page: a key the page's fetch did not ask for, or a fetch that failed.
  int64_t singleLookups = 0;
};

class PipelineCounts {
 public:
  explicit PipelineCounts(std::string name) : name_(std::move(name)) {}

  // Adds a page; logs the progress line when it is due.
  void add(const PageCounts& page);

  const std::string& name() const { return name_; }
  int64_t read() const { return read_.load(); }
  int64_t pushed() const { return pushed_.load(); }
  int64_t unreadRows() const { return unreadRows_.load(); }
  int64_t failedLookups() const { return failedLookups_.load(); }
  int64_t dataWarnings() const { return dataWarnings_.load(); }
  int64_t singleLookups() const { return singleLookups_.load(); }

  // The pipeline's scan has ended.
  void finish();
  // Seconds from the pipeline's start to its end, or to now while it is going.
  double seconds() const;

 private:
  const std::string name_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  // Ticks of the steady clock since its epoch; 0: still going.
  std::atomic<int64_t> finished_{0};
  std::atomic<int64_t> read_{0};
  std::atomic<int64_t> pushed_{0};
  std::atomic<int64_t> unreadRows_{0};
  std::atomic<int64_t> failedLookups_{0};
  std::atomic<int64_t> dataWarnings_{0};
  std::atomic<int64_t> singleLookups_{0};
  ProgressDue due_;
};

// The counts of every pipeline of a run, in the order they started.
class PipelineTally {
 public:
  // The counts of the pipeline named `name` (its scan's message), made on first use.
  PipelineCounts& of(std::string_view name);
  // Calls `each` with the counts of every pipeline, in the order they started.
  void forEach(const std::function<void(const PipelineCounts&)>& each) const;
  // "<name> read=N pushed=N unread_rows=N failed_lookups=N data_warnings=N single_lookups=N;
  // ..." in the order the pipelines started.
  std::string summary() const;
  // Totals over the pipelines: rows built from a source row read only in part, or with a
  // lookup that failed, are stored all the same, degraded.
  int64_t unreadRows() const;
  int64_t failedLookups() const;
  // Source data the rules handle by design (reported, not a failure).
  int64_t dataWarnings() const;

 private:
  int64_t total(int64_t (PipelineCounts::*count)() const) const;

  mutable std::mutex mutex_;
  std::deque<PipelineCounts> pipelines_;
};

}  // namespace ao
