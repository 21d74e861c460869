#pragma once
// The shape of a detail pipeline. A pipeline is declared, not written out: its scan (source,
// conditions, mode and log texts), what a page of its rows will look up (fetched for the whole
// page at once), and its per-row work, a function from one source row to at most one detail
// row that looks up what the row needs and applies the rules. The runner does the rest: the
// paged scan with its guard, the page's lookups, pushing each detail onto the run's queue of its
// kind, and marking the run failed when the scan did not read everything.
//
// A pipeline is a function of the run (void allData<Source>For<Detail>(RunContext&)) that
// declares itself and hands the declaration to runPipeline. A producer task runs its pipelines
// one after the other with runGroup, which closes the kind's queue exactly once, on every path:
// adding a pipeline is one file and one line in its group.

#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "common_utils/log/log.h"
#include "flow/run_context.h"
#include "lookups/page_lookups.h"
#include "pipelines/paged_scan.h"
#include "run/bounded_queue.h"

namespace ao {

enum class ScanMode {
  kSequential,  // a few pages prepared at a time, the rows handed on in page order
  kConcurrent,  // kScanPageTasks pages at a time, each handed on when ready (the order details)
};

// The rows of a page that reach the per-row work.
template <class Source>
using PageRows = std::vector<const Source*>;

template <class Source, class Detail>
struct Pipeline {
  ScanSpec<Source> scan;
  ScanMode mode = ScanMode::kSequential;
  // Fetches what the page's rows will look up; none: each row looks up its own.
  std::function<void(const PageRows<Source>& rows, PageLookups& lookups)> fetch;
  // One source row, read as far as it would read, to its detail; nullopt: the row yields none.
  std::function<std::optional<Detail>(const Source& row, const PageLookups& lookups)> detailOf;
};

// Scans and pushes every detail onto the run's queue of the kind; returns after the guard's
// closing line. The queue stays open: closing it is the group's step.
template <class Source, class Detail>
void runPipeline(RunContext& run, const Pipeline<Source, Detail>& pipeline) {
  BoundedQueue<Detail>& queue = run.queueOf<Detail>();
  PipelineCounts& counts = run.tally.pipelines.of(pipeline.scan.texts.message);
  // Prepared: the page's lookups; handed on: each row's detail pushed, in the page's order.
  const auto perPage = [&run, &pipeline, &queue,
                        &counts](std::vector<ScannedRow<Source>> page) -> PageStep {
    PageLookups lookups(run.lookups);
    PageRows<Source> rows;
    for (const ScannedRow<Source>& row : page) {
      if (pipeline.scan.skipKey == nullptr || !(row.record.*pipeline.scan.skipKey).empty()) {
        rows.push_back(&row.record);
      }
    }
    if (pipeline.fetch) pipeline.fetch(rows, lookups);
    return [&pipeline, &queue, &counts, page = std::move(page), lookups = std::move(lookups)] {
      int64_t pushed = 0;
      int64_t unread = 0;
      for (const ScannedRow<Source>& row : page) {
        if (!row.read.ok()) ++unread;
        if (!rowGoesOn(pipeline.scan, row)) continue;
        std::optional<Detail> detail = pipeline.detailOf(row.record, lookups);
        if (detail) {
          queue.push(std::move(*detail));
          ++pushed;
        }
      }
      counts.add(PageCounts{.read = static_cast<int64_t>(page.size()),
                            .pushed = pushed,
                            .unreadRows = unread,
                            .failedLookups = lookups.failures(),
                            .dataWarnings = lookups.dataWarnings(),
                            .singleLookups = lookups.singleLookups()});
    };
  };
  if (pipeline.mode == ScanMode::kConcurrent) {
    pagedScanPagesConcurrent(pipeline.scan, run.tally, perPage);
  } else {
    pagedScanPages(pipeline.scan, run.tally, perPage);
  }
  counts.finish();
}

using PipelineTask = void (*)(RunContext& run);

// Runs the pipelines one after the other. A pipeline that fails before its scan's guard could
// (it could not even be declared) is logged "Panic recovered" and counts as a failed scan; the
// next one runs all the same.
void runPipelines(RunContext& run, std::initializer_list<PipelineTask> pipelines);

// A producer task of one detail kind: its pipelines in turn, then the kind's queue closed.
template <class Detail>
void runGroup(RunContext& run, std::initializer_list<PipelineTask> pipelines) {
  const CloseOnExit<Detail> closeQueue(run.queueOf<Detail>());
  runPipelines(run, pipelines);
}

}  // namespace ao
