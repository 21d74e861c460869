#pragma once
// A draining task of the writer: takes the records of one queue in order until the queue is
// closed and empty, and writes them through its sink in batches of the target's size, the last
// one partial. Used by both targets; the sink decides how a batch is inserted and which rows it
// refuses.

#include <cstddef>
#include <cstdint>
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

template <class Record, class Sink>
requires BatchSink<Sink, Record>
void drainQueue(BoundedQueue<Record>& queue, Sink& sink, RunTally& tally,
                const DrainSettings& settings) {
  using Row = typename Sink::Row;
  const std::size_t kind = settings.kind;
  const auto accounted = [&] { return tally.written[kind].load() + tally.refused[kind].load(); };
  const int64_t accountedBefore = accounted();
  int64_t taken = 0;
  std::vector<Row> batch;

  ProgressDue progressDue;
  // Once a batch has waited in vain for all of retryFor, the target is not coming back soon:
  // the later batches are tried kBatchRetries times only, not each waited for as long again.
  DrainSettings current = settings;
  const auto flush = [&] {
    if (BatchStore<Sink>(sink, tally, current).store(batch)) {
      current.retryFor = std::chrono::milliseconds(0);
    }
    batch.clear();
    if (progressDue()) {
      batch_log::progress(settings.failureMessage, tally.written[kind].load(),
                          tally.refused[kind].load());
    }
  };
  // The task must drain its queue to the end whatever happens, or the producers would wait for
  // room for ever; a fault costs at most the rows not yet written, which count as refused.
  for (;;) {
    try {
      while (std::optional<Record> record = queue.take()) {
        ++taken;
        std::string orderCode = record->OrderCode;
        Result<Row> row = sink.prepare(std::move(*record));
        if (!row.ok()) {
          batch_log::refusedRow(settings.failureMessage, row.error(), orderCode);
          ++tally.refused[kind];
        } else {
          batch.push_back(std::move(row).value());
          if (batch.size() == settings.batchRows) flush();
        }
      }
      flush();
      return;
    } catch (const std::exception& e) {
      batch_log::panicRecovered(settings.failureMessage, e.what());
    } catch (...) {
      batch_log::panicRecovered(settings.failureMessage, "unknown exception");
    }
    batch.clear();
    tally.refused[kind] += taken - (accounted() - accountedBefore);
  }
}

}  // namespace ao
