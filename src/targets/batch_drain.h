#pragma once
// A draining task of the writer: takes the records of one queue in order until the queue is
// closed and empty, and writes them through its sink in batches of the target's size, the last
// one partial; a batch whose rows hold the target's bytes goes out before it is full. Used by both
// targets; the sink decides how a batch is inserted and which rows it refuses.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "flow/progress.h"
#include "flow/run_tally.h"
#include "run/bounded_queue.h"
#include "targets/batch_log.h"
#include "targets/batch_sink.h"
#include "targets/batch_store.h"

namespace ao {

// Records a draining task takes from its queue at a time, at most (and no more than a batch).
inline constexpr std::size_t kRecordsTakenAtOnce = 100;

template <class Record, class Sink>
requires BatchSink<Sink, Record>
void drainQueue(BoundedQueue<Record>& queue, Sink& sink, RunTally& tally,
                const DrainSettings& settings) {
  using Row = typename Sink::Row;
  const std::size_t kind = settings.kind;
  const auto accounted = [&] {
    return tally.written[kind].load() + tally.refused[kind].load() + tally.unknown[kind].load();
  };
  const int64_t accountedBefore = accounted();
  int64_t taken = 0;
  std::vector<Row> batch;
  std::size_t batchBytes = 0;

  ProgressDue progressDue;
  // Once the table refused an insert as a whole, nothing more is sent to it: the rest of the
  // queue is refused as it comes, and named in one line at the end.
  std::optional<std::string> tableRefusal;
  int64_t refusedUnsent = 0;
  const auto flush = [&] {
    if (!tableRefusal) {
      if (BatchVerdict verdict = BatchStore<Sink>(sink, tally, settings).store(batch);
          verdict.tableRefused) {
        tableRefusal = std::move(verdict.reason);
        tally.tableRefused[kind] = true;
      }
    } else {
      refusedUnsent += static_cast<int64_t>(batch.size());
      tally.refused[kind] += static_cast<int64_t>(batch.size());
    }
    batch.clear();
    batchBytes = 0;
    if (progressDue()) {
      batch_log::progress(settings.failureMessage, tally.written[kind].load(),
                          tally.refused[kind].load());
    }
  };
  const auto reportRefusal = [&] {
    if (tableRefusal && refusedUnsent > 0) {
      batch_log::tableRefused(settings.failureMessage, *tableRefusal, refusedUnsent);
    }
  };
  // The task must drain its queue to the end whatever happens, or the producers would wait for
  // room for ever; a fault costs at most the rows not yet written, which count as refused.
  // The records are taken from the queue up to a hundred at a time (one wake-up of the
  // producers instead of one per record) and worked on in order; `taken` counts those worked
  // on, so that after a fault the rest of them are worked on as if still in the queue.
  const std::size_t takenAtOnce =
      std::min<std::size_t>(std::max<std::size_t>(settings.batchRows, 1), kRecordsTakenAtOnce);
  std::deque<Record> records;
  std::size_t next = 0;
  const auto nextRecord = [&]() -> Record* {
    if (next == records.size()) {
      records.clear();
      next = 0;
      if (queue.takeSome(records, takenAtOnce) == 0) return nullptr;
    }
    return &records[next++];
  };
  for (;;) {
    try {
      while (Record* record = nextRecord()) {
        if (++taken == 1) tally.markRowTaken();
        std::string orderCode = record->OrderCode;
        Result<Row> row = sink.prepare(std::move(*record));
        if (!row.ok()) {
          batch_log::refusedRow(settings.failureMessage, row.error(), orderCode);
          ++tally.refused[kind];
        } else {
          batch.push_back(std::move(row).value());
          batchBytes += sink.bytesOf(batch.back());
          if (batch.size() == settings.batchRows || batchBytes >= settings.batchBytes) flush();
        }
      }
      flush();
      reportRefusal();
      return;
    } catch (const std::exception& e) {
      batch_log::panicRecovered(settings.failureMessage, e.what());
    } catch (...) {
      batch_log::panicRecovered(settings.failureMessage, "unknown exception");
    }
    batch.clear();
    batchBytes = 0;
    tally.refused[kind] += taken - (accounted() - accountedBefore);
  }
}

}  // namespace ao
