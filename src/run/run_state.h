#pragma once
// What one run shares between its tasks: the cut-off time and the four queues. The run
// driver writes them before it starts the run's tasks; the tasks only read them.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "records/detail_records.h"
#include "run/bounded_queue.h"

namespace ao {

// Room of each queue: the producers never run further ahead of the writer than this.
inline constexpr std::size_t kQueueCapacity = 5000;

// The run's cut-off time, "YYYY-MM-DD hh:mm:ss" in the process's local zone.
extern std::string endTime;

extern std::shared_ptr<BoundedQueue<DwdFAccountOrder>> accountOrderPool;
extern std::shared_ptr<BoundedQueue<DwdFAccountOrderChange>> accountOrderChangePool;
extern std::shared_ptr<BoundedQueue<DwdFAccountReturn>> accountReturnPool;
extern std::shared_ptr<BoundedQueue<DwdFAccountReturnChange>> accountReturnChangePool;

// The four detail kinds, in the order of the queues above (and of the writer's tasks).
enum class DetailTable { kOrder = 0, kOrderChange = 1, kReturn = 2, kReturnChange = 3 };
inline constexpr std::size_t kDetailTableCount = 4;

// What the run's tasks report for the writer's final line and end message: a run has
// succeeded only when every target table was emptied, every scan read all its pages and the
// targets took every row.
struct RunTally {
  std::atomic<int64_t> failedScans{0};        // pipelines that ended before reading all their rows
  std::atomic<int64_t> failedTruncations{0};  // target tables not emptied: old rows stay
  std::array<std::atomic<int64_t>, kDetailTableCount> written{};
  std::array<std::atomic<int64_t>, kDetailTableCount> refused{};
  // Start of the run for its duration; the run driver may set it before starting the tasks.
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();

  bool succeeded() const;
};

// The tally of the current run.
extern std::shared_ptr<RunTally> runTally;

// Creates the four queues and the tally anew, empty.
void createQueues();

}  // namespace ao
