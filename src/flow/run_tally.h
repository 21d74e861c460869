#pragma once
// What the tasks of one run report for its end: a run has succeeded only when every target table
// was emptied, every scan read all its pages and the targets took every row as it was.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "flow/progress.h"
#include "records/detail_kind.h"

namespace ao {

// Seconds from `start` to now.
inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// How long the run's steps took, in seconds, for the run summary and the run record; nullopt: the
// step was not taken. Each is set once by the task that takes the step, before the writer reports
// the run's end: the truncation before the writer is started, the others in the writer's task.
struct StepSeconds {
  std::optional<double> truncation;  // emptying the tables, or making the staging tables
  std::optional<double> writing;     // from the first row the writer took to the last one stored
  std::optional<double> swap;        // all-or-nothing: swapping the staging tables in
};

struct RunTally {
  std::atomic<int64_t> failedScans{0};        // pipelines that ended before reading all their rows
  std::atomic<int64_t> failedTruncations{0};  // target tables not emptied: old rows stay
  // Rows per detail kind, in the order of DetailKind<>::index.
  std::array<std::atomic<int64_t>, kDetailKindCount> written{};
  std::array<std::atomic<int64_t>, kDetailKindCount> refused{};
  // Rows sent whose insert got no answer, and whose fate the server could not be asked: they may
  // or may not be stored.
  std::array<std::atomic<int64_t>, kDetailKindCount> unknown{};
  // Tables that refused every insert as a whole (kTableRefused): their remaining rows were
  // refused at once.
  std::array<std::atomic<bool>, kDetailKindCount> tableRefused{};
  // Values stored as NULL because their column could not hold them (a time out of its range).
  std::array<std::atomic<int64_t>, kDetailKindCount> nulled{};
  // The process was told to stop and did not let the run finish: the scans read no further
  // page, the writer stores what the queues already hold.
  std::atomic<bool> interrupted{false};
  // The all-or-nothing rebuild: the staging tables of a run that had succeeded could not be
  // swapped in (a failure), or those of a failed run were dropped and the tables hold the
  // previous run's rows.
  std::atomic<bool> failedSwap{false};
  std::atomic<bool> previousTablesKept{false};
  // Kinds whose tables the run leaves as they were, neither emptied nor written, and why, as a
  // clause of the end message: set before the run's tasks start.
  std::array<bool, kDetailKindCount> heldBack{};
  std::string heldBackClause;
  // Rows read and pushed, and failed lookups, per pipeline.
  PipelineTally pipelines;
  // Start of the run, for its duration, and as the wall clock showed it.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::system_clock::time_point startedAt = std::chrono::system_clock::now();
  StepSeconds steps;

  // The writer took a row; only the run's first counts, as the start of its writing.
  void markRowTaken() {
    if (firstRowTaken_.load(std::memory_order_relaxed) != 0) return;
    int64_t none = 0;
    firstRowTaken_.compare_exchange_strong(
        none, std::chrono::steady_clock::now().time_since_epoch().count());
  }
  // The writer stored its last row: the writing took from its first row until now (not taken
  // when it never had a row).
  void markWritingDone() {
    const int64_t first = firstRowTaken_.load();
    if (first == 0) return;
    steps.writing = secondsSince(
        std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(first)));
  }

  bool succeeded() const {
    if (interrupted.load() || failedSwap.load() || failedScans.load() != 0 ||
        failedTruncations.load() != 0) {
      return false;
    }
    if (pipelines.unreadRows() != 0 || pipelines.failedLookups() != 0) return false;
    for (std::size_t kind = 0; kind < kDetailKindCount; ++kind) {
      if (heldBack[kind] || refused[kind].load() != 0 || nulled[kind].load() != 0 ||
          unknown[kind].load() != 0) {
        return false;
      }
    }
    return true;
  }

 private:
  // Ticks of the steady clock since its epoch; 0: no row yet.
  std::atomic<int64_t> firstRowTaken_{0};
};

}  // namespace ao
