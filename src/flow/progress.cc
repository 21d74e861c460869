/*
 * Gathers page counts per pipeline, logs progress at intervals, and adds the counts up over the
 * pipelines. Pages go into atomic counters, while the tally's mutex guards the list of pipelines,
 * not the counters. A total or summary taken during the run may therefore mix counts from before
 * and after a page.
 */
#include "flow/progress.h"

#include "common_utils/log/log.h"

namespace ao {

namespace log = common_utils::log;

bool ProgressDue::operator()() {
  const auto now = std::chrono::steady_clock::now();
  // The test and the update share one lock, so of several threads arriving together only one gets
  // true. last_ starts at construction, so nothing is due in the first ten seconds.
  std::lock_guard lock(mutex_);
  if (now - last_ < kProgressEvery) return false;
  last_ = now;
  return true;
}

void PipelineCounts::add(const PageCounts& page) {
  dataWarnings_ += page.dataWarnings;
  singleLookups_ += page.singleLookups;
  // The atomic += returns the sum including this page, so the line logs what this call reached
  // even if other threads add meanwhile.
  const int64_t readSoFar = read_ += page.read;
  const int64_t pushedSoFar = pushed_ += page.pushed;
  unreadRows_ += page.unreadRows;
  failedLookups_ += page.failedLookups;
  if (!due_()) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started_;
  log::Info("pipeline progress", log::String("pipeline", name_), log::Int("read", readSoFar),
            log::Int("pushed", pushedSoFar),
            log::Float("rows_per_s", elapsed.count() > 0 ? readSoFar / elapsed.count() : 0));
}

void PipelineCounts::finish() {
  finished_ = std::chrono::steady_clock::now().time_since_epoch().count();
}

double PipelineCounts::seconds() const {
  const int64_t finished = finished_.load();
  const auto end =
      finished == 0
          ? std::chrono::steady_clock::now()
          : std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(finished));
  return std::chrono::duration<double>(end - started_).count();
}

void PipelineTally::forEach(const std::function<void(const PipelineCounts&)>& each) const {
  // The lock is held across the calls, so `each` must not call back into this tally.
  std::lock_guard lock(mutex_);
  for (const PipelineCounts& counts : pipelines_) each(counts);
}

PipelineCounts& PipelineTally::of(std::string_view name) {
  std::lock_guard lock(mutex_);
  for (PipelineCounts& counts : pipelines_) {
    if (counts.name() == name) return counts;
  }
  // A deque's emplace_back leaves references to its elements valid, so callers can keep the one
  // returned here after the lock is gone.
  return pipelines_.emplace_back(std::string(name));
}

int64_t PipelineTally::total(int64_t (PipelineCounts::*count)() const) const {
  std::lock_guard lock(mutex_);
  int64_t sum = 0;
  for (const PipelineCounts& counts : pipelines_) sum += (counts.*count)();
  return sum;
}

std::string PipelineTally::summary() const {
  std::lock_guard lock(mutex_);
  std::string text;
  for (const PipelineCounts& counts : pipelines_) {
    if (!text.empty()) text += "; ";
    text += counts.name() + " read=" + std::to_string(counts.read()) +
            " pushed=" + std::to_string(counts.pushed()) +
            " unread_rows=" + std::to_string(counts.unreadRows()) +
            " failed_lookups=" + std::to_string(counts.failedLookups()) +
            " data_warnings=" + std::to_string(counts.dataWarnings()) +
            " single_lookups=" + std::to_string(counts.singleLookups());
  }
  return text;
}

int64_t PipelineTally::unreadRows() const { return total(&PipelineCounts::unreadRows); }

int64_t PipelineTally::dataWarnings() const { return total(&PipelineCounts::dataWarnings); }

int64_t PipelineTally::failedLookups() const { return total(&PipelineCounts::failedLookups); }

}  // namespace ao
