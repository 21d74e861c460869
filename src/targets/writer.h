#pragma once
// The shape of the run's writer, the same for every target. One draining task per detail kind
// takes the records of its queue in order and writes them through the target's sink in batches
// (batch_drain.h); when all four have ended, the writer reports the run's end (final line,
// end message, summary) and the run is over.
//
// A target provides:
//   - texts: TargetTexts, its failure message per kind and the texts of the run's end;
//   - batchRows, batchBytes: the rows of one insert, and the bytes at which it goes out sooner;
//   - retriesOutages: whether the writer tries a batch again while the target cannot be reached
//     (for as long as the run waits for the server), or the target's client does so for each
//     statement itself;
//   - server(): the run's view of the target's server (server_view.h), which the writer's pauses
//     hear;
//   - template <class Detail> std::optional<Sink> sinkFor(RunTally&) const: the sink of one kind
//     (batch_sink.h), or none when the kind's table is not written in this run (it was not
//     emptied: its definition could not be read or does not fit), with notWrittenReason<Detail>();
//   - settle(RunTally&) const: what the target does with its tables once every row is stored and
//     before the run's end is reported (the all-or-nothing rebuild swaps its staging tables in).
// Its truncation is the run driver's step; a target adds nothing else.

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "flow/run_context.h"
#include "flow/run_end.h"
#include "records/detail_kind.h"
#include "targets/batch_drain.h"
#include "targets/batch_log.h"

namespace ao {

struct TargetTexts {
  std::string writer;  // the writer's name, for a fault outside the draining tasks
  // "<writer> <record>" per kind, in the order of the detail kinds: the message under which a
  // kind's failed inserts and refused rows are logged.
  std::array<std::string, kDetailKindCount> failureMessages;
  RunEndTexts end;
};

namespace writer_detail {

// Drains one kind's queue through its sink. Should the sink not even be made, the queue is still
// emptied, its records counted as refused, so that the producers never wait on it for ever.
template <class Detail, class Target>
void drainKind(RunContext& run, const Target& target) {
  constexpr std::size_t kind = DetailKind<Detail>::index;
  // Whatever happens here, the kind is then as stored as it will be.
  struct SignalOnExit {
    Latch& stored;
    ~SignalOnExit() { stored.set(); }
  } signal{run.stored<Detail>()};
  const std::string_view failureMessage = target.texts.failureMessages[kind];
  BoundedQueue<Detail>& queue = run.queueOf<Detail>();
  try {
    auto sink = target.template sinkFor<Detail>(run.tally);
    if (sink) {
      drainQueue(queue, *sink, run.tally,
                 DrainSettings{.failureMessage = failureMessage,
                               .kind = kind,
                               .batchRows = Target::batchRows,
                               .batchBytes = Target::batchBytes,
                               .server = target.server(),
                               .waitsForServer = Target::retriesOutages});
      return;
    }
    int64_t rows = 0;
    while (queue.take()) ++rows;
    run.tally.refused[kind] += rows;
    // Refused before it was emptied: named in the end message as a table that refuses writes
    // (a table held back has its own clause).
    if (!run.tally.heldBack[kind]) run.tally.tableRefused[kind] = true;
    batch_log::tableNotWritten(failureMessage, target.template notWrittenReason<Detail>(), rows);
    return;
  } catch (const std::exception& e) {
    batch_log::panicRecovered(failureMessage, e.what());
  } catch (...) {
    batch_log::panicRecovered(failureMessage, "unknown exception");
  }
  while (queue.take()) ++run.tally.refused[kind];
}

// Runs the tasks at once and waits for all of them; a task that gets no thread runs here.
void runAndWait(const std::vector<std::function<void()>>& tasks);

}  // namespace writer_detail

template <class Target>
void saveRun(RunContext& run, const Target& target) {
  try {
    std::vector<std::function<void()>> drains;
    forEachDetailKind([&]<class Detail>() {
      drains.emplace_back([&run, &target] { writer_detail::drainKind<Detail>(run, target); });
    });
    writer_detail::runAndWait(drains);
    run.tally.markWritingDone();
    target.settle(run.tally);
    endRun(run, target.texts.end);
  } catch (const std::exception& e) {
    batch_log::panicRecovered(target.texts.writer, e.what());
  }
  run.finish();
}

}  // namespace ao
