#pragma once
// Writing one batch: what the target accepts is stored, every other row is refused by name.
//
// A failed insert of the whole batch is tried twice more after a pause (a busy or restarting
// server). If the target still answers with a refusal, the batch is halved, and every half that
// is refused again is halved in turn, down to single rows: each row the target would accept is
// stored, each row it refuses is logged with its order code. A live target thus gets at most
// 2n-1 further inserts for a batch of n rows. If the target cannot be reached at all, splitting
// cannot help (it would cost one more failed insert per row, each waiting for a time-out): after
// its retries the whole batch, or during a split every row not yet stored, is refused.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "flow/run_tally.h"
#include "targets/batch_log.h"
#include "targets/batch_sink.h"

namespace ao {

inline constexpr int kBatchRetries = 2;
inline constexpr std::chrono::milliseconds kRetryPause{500};

// What a draining task needs besides its queue and sink.
struct DrainSettings {
  // The kind's failure message, e.g. "saveDataClickhouse DwdFOrder".
  std::string_view failureMessage;
  // Where the rows are counted in the run's tally: the kind's DetailKind<>::index.
  std::size_t kind;
  std::chrono::milliseconds retryPause = kRetryPause;
};

template <class Sink>
class BatchStore {
 public:
  using Row = typename Sink::Row;

  BatchStore(Sink& sink, RunTally& tally, const DrainSettings& settings)
      : sink_(sink), tally_(tally), settings_(settings) {}

  void store(std::span<Row> batch) {
    if (batch.empty()) return;
    Status outcome = sink_.insert(batch);
    for (int attempt = 1; !outcome.ok(); ++attempt) {
      batch_log::failedAttempt(settings_.failureMessage, outcome.error(), batch.size(), attempt);
      if (attempt > kBatchRetries) break;
      pause();
      outcome = sink_.insert(batch);
    }
    if (outcome.ok()) {
      counted(tally_.written, batch.size());
    } else if (!refusedByTarget(outcome) || batch.size() == 1) {
      refuse(batch, outcome.error());
    } else {
      split(batch);
    }
  }

 private:
  // Halves until every part is stored or is a single refused row. The first half goes first,
  // so the rows reach the table in the order of the queue.
  void split(std::span<Row> batch) {
    std::vector<std::span<Row>> pending;  // a stack: the next part to insert is at the back
    pushHalves(pending, batch);
    while (!pending.empty()) {
      const std::span<Row> part = pending.back();
      pending.pop_back();
      const Status outcome = insertPart(part);
      if (outcome.ok()) {
        counted(tally_.written, part.size());
      } else if (!refusedByTarget(outcome)) {
        refuse(part, outcome.error());
        for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest) {
          refuse(*rest, outcome.error());
        }
        return;
      } else if (part.size() == 1) {
        refuse(part, outcome.error());
      } else {
        pushHalves(pending, part);
      }
    }
  }

  void pause() const {
    if (settings_.retryPause.count() > 0) std::this_thread::sleep_for(settings_.retryPause);
  }

  static void pushHalves(std::vector<std::span<Row>>& pending, std::span<Row> part) {
    const std::size_t half = part.size() / 2;
    pending.push_back(part.subspan(half));
    pending.push_back(part.first(half));
  }

  // A refusal is an answer about these rows and is not retried; a lost connection is.
  Status insertPart(std::span<Row> part) {
    Status outcome = sink_.insert(part);
    for (int retry = 0; retry < kBatchRetries && !outcome.ok() && !refusedByTarget(outcome);
         ++retry) {
      pause();
      outcome = sink_.insert(part);
    }
    return outcome;
  }

  void refuse(std::span<Row> rows, const std::string& error) {
    for (const Row& row : rows) {
      batch_log::refusedRow(settings_.failureMessage, error, row.OrderCode);
    }
    counted(tally_.refused, rows.size());
  }

  void counted(std::array<std::atomic<int64_t>, kDetailKindCount>& counts, std::size_t rows) {
    counts[settings_.kind] += static_cast<int64_t>(rows);
  }

  Sink& sink_;
  RunTally& tally_;
  const DrainSettings& settings_;
};

}  // namespace ao
