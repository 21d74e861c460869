#pragma once
// One run of a job at a time: a tick that finds the previous run still going is skipped.
// The run's RunTicket ends it; the job may hand the ticket on to whatever finishes the run
// last (the writer), so that the run lasts until then and not only until the job returns.

#include <atomic>
#include <memory>

namespace ao {

class RunGate {
 public:
  // True when no run was going; the caller now owns the run and must end() it.
  bool tryBegin();
  void end();
  bool going() const;

 private:
  std::atomic<bool> going_{false};
};

// Move-only: ends its run once, on finish() or when destroyed, whichever comes first.
class RunTicket {
 public:
  RunTicket() = default;
  // For a gate on which tryBegin() has just succeeded.
  explicit RunTicket(std::shared_ptr<RunGate> gate);
  RunTicket(RunTicket&& other) noexcept;
  RunTicket& operator=(RunTicket&& other) noexcept;
  RunTicket(const RunTicket&) = delete;
  RunTicket& operator=(const RunTicket&) = delete;
  ~RunTicket();

  void finish();

 private:
  std::shared_ptr<RunGate> gate_;
};

}  // namespace ao
