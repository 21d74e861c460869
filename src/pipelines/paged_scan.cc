#include "pipelines/paged_scan.h"

#include <ratio>

#include "common_utils/log/log.h"
#include "pipelines/scan_guard.h"

namespace ao {
namespace {

namespace log = common_utils::log;
using Clock = std::chrono::steady_clock;

// The count is only logged; a failure is logged and the scan goes on (the pages do not
// depend on it), but the run is marked failed so that the operator sees it.
int64_t countRows(const ScanRun& run, std::atomic<bool>& failed) {
  const Result<int64_t> count = run.queries.count(Select{
      .table = run.source.table,
      .where = run.source.where,
      .params = run.source.params,
      .logged = true,
  });
  if (!count.ok()) {
    failed = true;
    log::Info(run.texts.message, log::Error(count.error()));
    return 0;
  }
  log::Info(run.texts.message, log::Int(run.texts.countKey, *count));
  return *count;
}

// The end of the pages; a scan that the run's interruption stopped did not read them all.
void logEnd(const ScanRun& run, int64_t count, Clock::time_point start, bool stopped,
            std::atomic<bool>& failed) {
  if (stopped) {
    failed = true;
    log::Info(run.texts.message, log::String("stop", "the run was interrupted: no further page"));
    return;
  }
  log::Info(run.texts.endMessage, log::Int(run.texts.endKey, count));
  const std::chrono::duration<double, std::ratio<60>> minutes = Clock::now() - start;
  log::Info(run.texts.message, log::Float("处理时长", minutes.count()));
}

// Count, pages, end: the scan inside its guard, its pages handed on by `handOn`.
template <class HandOn>
void scan(const ScanRun& run, HandOn handOn) noexcept {
  guardScan(run.texts, run.tally, [&run, &handOn](std::atomic<bool>& failed) -> Status {
    if (!run.queries.count || !run.queries.page)
      return Error{ErrorKind::kFailed, "no database handle"};
    const Clock::time_point start = Clock::now();
    const int64_t count = countRows(run, failed);
    PageReader reader(PageSource{.table = run.source.table,
                                 .where = run.source.where,
                                 .params = run.source.params,
                                 .query = run.queries.page,
                                 .server = run.queries.server,
                                 .retryPause = run.retryPause},
                      run.texts.pageFailure, run.tally.interrupted);
    if (Status read = handOn(reader, failed); !read.ok()) return read;
    logEnd(run, count, start, reader.stopped(), failed);
    return Status();
  });
}

}  // namespace

void scanInOrder(const ScanRun& run) noexcept {
  scan(run, [&run](PageReader& reader, std::atomic<bool>&) {
    return handPagesOnInOrder(reader, run.work, run.texts);
  });
}

void scanConcurrently(const ScanRun& run, int tasks) noexcept {
  scan(run, [&run, tasks](PageReader& reader, std::atomic<bool>& failed) {
    return handPagesOnConcurrently(reader, run.work, run.texts, tasks, failed);
  });
}

}  // namespace ao
