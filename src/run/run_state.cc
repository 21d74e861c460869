/*
 * Defines the state that a run's tasks share. The queue pointers are null until createQueues() is
 * called, while the tally exists from the start.
 */
#include "run/run_state.h"

namespace ao {

std::string endTime;

std::shared_ptr<BoundedQueue<DwdFAccountOrder>> accountOrderPool;
std::shared_ptr<BoundedQueue<DwdFAccountOrderChange>> accountOrderChangePool;
std::shared_ptr<BoundedQueue<DwdFAccountReturn>> accountReturnPool;
std::shared_ptr<BoundedQueue<DwdFAccountReturnChange>> accountReturnChangePool;

std::shared_ptr<RunTally> runTally = std::make_shared<RunTally>();

// Written rows are not consulted: a run without rows can succeed, and one refused row fails it.
bool RunTally::succeeded() const {
  if (failedScans.load() != 0 || failedTruncations.load() != 0) return false;
  for (const auto& count : refused) {
    if (count.load() != 0) return false;
  }
  return true;
}

void createQueues() {
  // New objects replace the old ones, so a holder of an earlier pointer keeps that run's counts.
  runTally = std::make_shared<RunTally>();
  accountOrderPool = std::make_shared<BoundedQueue<DwdFAccountOrder>>(kQueueCapacity);
  accountOrderChangePool = std::make_shared<BoundedQueue<DwdFAccountOrderChange>>(kQueueCapacity);
  accountReturnPool = std::make_shared<BoundedQueue<DwdFAccountReturn>>(kQueueCapacity);
  accountReturnChangePool = std::make_shared<BoundedQueue<DwdFAccountReturnChange>>(kQueueCapacity);
}

}  // namespace ao
