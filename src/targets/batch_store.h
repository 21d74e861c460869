#pragma once
// Writing one batch: what the target accepts is stored, every other row is accounted for by name.
// What follows a failed insert depends on its kind:
//   - a value the target cannot parse or store (kBadData): the rows are the problem, so the batch
//     is halved, and every half refused again halved in turn, down to single rows: each row the
//     target accepts is stored, each row it refuses is logged with its order code. A batch of n
//     rows costs at most 2n-1 further inserts;
//   - a refusal of the table itself (kTableRefused: no privilege, no such table or column, a
//     read-only server): no insert into it will go through, so the batch and every row the table
//     is still given are refused without being sent (BatchVerdict::tableRefused);
//   - a refusal of the server as a whole, or no server at all (kRefused, kUnreachable, ...):
//     smaller inserts would fare no better, so the same rows are tried again after a growing
//     pause (a busy or restarting server), kBatchRetries times, and, for a target that waits for
//     its server, for as long as the run waits for it (server_view.h); then they count as not
//     stored, in one line for the batch that names its rows. A server the run holds for down is
//     not waited for. A failure that the target's client has already retried itself
//     (Error::retriedBelow: a MySQL statement that met an outage) is not tried again: each
//     failed insert has one layer that retries it, this one for ClickHouse and for what a
//     MySQL server answered otherwise;
//   - no answer after the rows went out, and no way to learn whether they were stored
//     (kUnknownOutcome; the sink has already asked the server): they are never sent again, since
//     that could store them twice; they count as of unknown outcome, in one line that says so.
// Every pause ends at once when the run is stopped.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/backoff.h"
#include "base/server_view.h"
#include "flow/run_tally.h"
#include "targets/batch_log.h"
#include "targets/batch_sink.h"

namespace ao {

inline constexpr int kBatchRetries = 3;
inline constexpr std::size_t kBatchRows = 100;

// What a draining task needs besides its queue and sink.
struct DrainSettings {
  // The kind's failure message, e.g. "saveDataClickhouse DwdFOrder".
  std::string_view failureMessage;
  // Where the rows are counted in the run's tally: the kind's DetailKind<>::index.
  std::size_t kind;
  // The first pause before a batch is tried again, doubled at each retry (backoff.h).
  std::chrono::milliseconds retryPause = kFirstRetryPause;
  std::size_t batchRows = kBatchRows;  // rows per insert
  // An insert goes out sooner once its rows hold this many bytes (the sink's bytesOf).
  std::size_t batchBytes = SIZE_MAX;
  // The target's server: the run's view of it, which its pauses hear (none: plain pauses).
  ServerView* server = nullptr;
  // Whether a batch is tried again while the server cannot be reached, for as long as the run
  // waits for it; not for a target whose client rides out an outage itself.
  bool waitsForServer = false;
};

// How a batch went for the table as a whole.
struct BatchVerdict {
  // The table refused the batch as a whole (kTableRefused): none of its rows will be taken.
  bool tableRefused = false;
  std::string reason;
};

template <class Sink>
class BatchStore {
 public:
  using Row = typename Sink::Row;

  BatchStore(Sink& sink, RunTally& tally, const DrainSettings& settings)
      : sink_(sink), tally_(tally), settings_(settings) {}

  BatchVerdict store(std::span<Row> batch) {
    if (batch.empty()) return {};
    // A stack of the parts still to insert: the next one is at the back, so the rows reach the
    // table in the order of the queue.
    std::vector<std::span<Row>> pending{batch};
    while (!pending.empty()) {
      const std::span<Row> part = pending.back();
      pending.pop_back();
      int attempts = 0;
      const Status outcome = insertWithRetries(part, attempts);
      if (outcome.ok()) {
        counted(tally_.written, part.size());
      } else if (outcome.kind() == ErrorKind::kBadData && part.size() > 1) {
        const std::size_t half = part.size() / 2;
        pending.push_back(part.subspan(half));
        pending.push_back(part.first(half));
      } else if (outcome.kind() == ErrorKind::kBadData) {
        batch_log::refusedRow(settings_.failureMessage, outcome.error(), part.front().OrderCode);
        counted(tally_.refused, part.size());
      } else if (outcome.kind() == ErrorKind::kUnknownOutcome) {
        // Only this part went out: the rest of the batch is still to be tried.
        std::vector<std::string> codes;
        for (const Row& row : part) codes.push_back(row.OrderCode);
        batch_log::unknownBatch(settings_.failureMessage, outcome.error(), codes, attempts);
        counted(tally_.unknown, part.size());
      } else {
        // The target as a whole failed: the rest of the batch would not fare better now.
        std::vector<std::string> codes;
        for (const Row& row : part) codes.push_back(row.OrderCode);
        for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest) {
          for (const Row& row : *rest) codes.push_back(row.OrderCode);
        }
        batch_log::failedBatch(settings_.failureMessage, outcome.error(), codes, attempts);
        counted(tally_.refused, codes.size());
        if (outcome.kind() == ErrorKind::kTableRefused) return {true, outcome.error()};
        return {};
      }
    }
    return {};
  }

 private:
  // Tries again, after a growing pause, only what the same insert may yet get through: a
  // refusal of the server as a whole or a server that cannot be reached.
  Status insertWithRetries(std::span<Row> part, int& attempts) {
    ServerView* server = settings_.server;
    Backoff backoff({.first = settings_.retryPause, .longest = kLongestRetryPause});
    for (;;) {
      ++attempts;
      Status outcome = sink_.insert(part);
      if (outcome.ok() || outcome.kind() == ErrorKind::kBadData ||
          outcome.kind() == ErrorKind::kUnknownOutcome ||
          outcome.kind() == ErrorKind::kTableRefused) {
        return outcome;
      }
      if (outcome.failure().retriedBelow) return outcome;
      const bool unreachable = outcome.kind() == ErrorKind::kUnreachable;
      if (unreachable && server != nullptr && server->down()) return outcome;
      const bool ridingOut = unreachable && settings_.waitsForServer && server != nullptr &&
                             backoff.endsBy(server->waitEnd());
      if (attempts > kBatchRetries && !ridingOut) return outcome;
      batch_log::retried(settings_.failureMessage, outcome.error(), attempts, backoff.next());
      // False when the run was stopped: nothing waits any more.
      if (!backoff.wait(server)) return outcome;
    }
  }

  void counted(std::array<std::atomic<int64_t>, kDetailKindCount>& counts, std::size_t rows) {
    counts[settings_.kind] += static_cast<int64_t>(rows);
  }

  Sink& sink_;
  RunTally& tally_;
  const DrainSettings& settings_;
};

}  // namespace ao
