#include "pipelines/paged_scan.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <semaphore>
#include <string_view>
#include <thread>
#include <vector>

#include "common_utils/log/log.h"
#include "run/bounded_queue.h"

namespace ao {

ScanTexts ScanTexts::sequential(std::string message, std::string countKey) {
  ScanTexts texts;
  texts.countKey = std::move(countKey);
  texts.pageMessage = message;
  texts.pageKey = "current page ";
  texts.endMessage = message + " 迭代结束";
  texts.endKey = "数据总量";
  texts.rowFailure = message + ",ScanRows err ";
  texts.pageFailure = message;
  texts.panicMessage = "Panic recovered";
  texts.closing = message;
  texts.message = std::move(message);
  return texts;
}

namespace paged_scan_detail {

namespace {

namespace log = common_utils::log;
using Clock = std::chrono::steady_clock;

struct Page {
  int64_t number = 0;
  RowSet rows;
};

bool isIdColumn(std::string_view name) {
  return name.size() == 2 && (name[0] == 'i' || name[0] == 'I') &&
         (name[1] == 'd' || name[1] == 'D');
}

// The id of a page's last row: the next page is read below it.
Result<int64_t> lastId(const RowSet& rows) {
  const std::vector<std::string>& columns = rows.columns();
  for (size_t column = 0; column < columns.size(); ++column) {
    if (!isIdColumn(columns[column])) continue;
    int64_t id = 0;
    const Status read = assignCell(rows.at(rows.size() - 1, column), id);
    if (!read.ok()) return Error{"the id of a page's last row: " + read.error()};
    return id;
  }
  return Error{"the page has no id column"};
}

// The count is only logged; a failure is logged and the scan goes on (the pages do not
// depend on it), but the run is marked failed so that the operator sees it.
int64_t countRows(const ScanRun& run, std::atomic<bool>& failed) {
  const Result<int64_t> count = run.source.db->count(Select{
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

// Reads the pages in turn: "id desc", below the last id read, until a short page, or until the
// run is interrupted (`stopped` is then set).
class PageReader {
 public:
  PageReader(const ScanRun& run, bool& stopped) : run_(run), stopped_(stopped) {}

  // The next page; nullopt once the short page that ends the scan has been read, or once the
  // run has been interrupted. An error when a page query still fails after its retries, or
  // fails with what its statement has already retried (an outage): the scan cannot go on
  // without it.
  Result<std::optional<Page>> next() {
    if (done_) return std::optional<Page>();
    if (run_.tally.interrupted.load()) {
      done_ = stopped_ = true;
      return std::optional<Page>();
    }
    Select select{
        .table = run_.source.table,
        .where = run_.source.where,
        .params = run_.source.params,
        .orderBy = "id desc",
        .limit = kScanPageSize,
        .logged = true,
    };
    if (below_) {
      select.where = select.where.empty() ? "id < ?" : "(" + select.where + ") AND id < ?";
      select.params.emplace_back(*below_);
    }
    Result<RowSet> rows = queryWithRetries(select);
    if (!rows.ok()) return Error{rows.error()};
    Page page{.number = number_++, .rows = std::move(*rows)};
    if (page.rows.size() < static_cast<size_t>(kScanPageSize)) {
      done_ = true;
    } else {
      const Result<int64_t> last = lastId(page.rows);
      if (!last.ok()) return Error{last.error()};
      below_ = *last;
    }
    return std::optional<Page>(std::move(page));
  }

 private:
  Result<RowSet> queryWithRetries(const Select& select) const {
    for (int attempt = 0;; ++attempt) {
      Result<RowSet> rows = run_.query(select);
      if (rows.ok()) return rows;
      log::Info(run_.texts.pageFailure, log::Error(rows.error()));
      if (rows.failure().retriedBelow || attempt == kScanPageRetries) return Error{rows.error()};
      std::this_thread::sleep_for(run_.retryPause);
    }
  }

  const ScanRun& run_;
  bool& stopped_;
  int64_t number_ = 0;
  std::optional<int64_t> below_;
  bool done_ = false;
};

void logPage(const ScanRun& run, const Page& page) {
  log::Info(run.texts.pageMessage, log::Int(run.texts.pageKey, page.number));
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

// The pipeline's guard around the scan: a failure, returned or thrown, is logged with its
// reason and ends the scan there; the run is marked failed once whatever failed; the
// closing line is always written.
template <class Body>
void guarded(const ScanRun& run, Body body) noexcept {
  std::atomic<bool> failed{false};
  std::optional<std::string> reason;
  try {
    if (run.source.db == nullptr) {
      reason = "no database handle";
    } else if (const Status status = body(failed); !status.ok()) {
      reason = status.error();
    }
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    reason = "unknown exception";
  }
  if (reason) {
    failed = true;
    log::Info(run.texts.panicMessage, log::String("reason", *reason));
  }
  if (failed) run.tally.failedScans.fetch_add(1);
  if (run.texts.closingField) {
    log::Info(run.texts.closing, log::String(*run.texts.closingField, ""));
  } else {
    log::Info(run.texts.closing);
  }
}

// One page task of the concurrent mode: processes the pages handed to it until the hand-off
// closes, and frees a page's slot when done with it. A failure ends only the page it happened in.
void pageTask(const ScanRun& run, BoundedQueue<Page>& handoff, std::counting_semaphore<>& slots,
              std::atomic<bool>& failed) {
  while (std::optional<Page> page = handoff.take()) {
    struct FreeSlot {
      std::counting_semaphore<>& slots;
      ~FreeSlot() { slots.release(); }
    } freeSlot{slots};
    std::string reason;
    try {
      logPage(run, *page);
      run.work(std::move(page->rows))();
      continue;
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
      reason = "unknown exception";
    }
    failed = true;
    log::Info(run.texts.panicMessage, log::String("reason", reason),
              log::Int(run.texts.pageKey, page->number));
  }
}

// Reads the pages in turn and hands each to the page tasks, at most `tasks` pages read and not
// yet done with; returns once every page task has ended, also when a page query fails or
// anything here throws.
Status readIntoPageTasks(const ScanRun& run, int tasks, std::atomic<bool>& failed, bool& stopped) {
  const int count = std::max(tasks, 1);
  std::counting_semaphore<> slots(count);
  BoundedQueue<Page> handoff(1);
  std::vector<std::jthread> workers;
  // Declared after the workers, so it closes the hand-off before they are joined: the tasks
  // finish the pages already handed to them, then end.
  CloseOnExit<Page> closeOnExit(handoff);

  workers.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    workers.emplace_back(
        [&run, &handoff, &slots, &failed] { pageTask(run, handoff, slots, failed); });
  }
  PageReader reader(run, stopped);
  for (;;) {
    slots.acquire();
    Result<std::optional<Page>> page = reader.next();
    if (!page.ok()) return Error{page.error()};
    if (!page->has_value()) return Status();
    handoff.push(std::move(**page));
  }
}

// The sequential mode's pages: read one after another; each prepared as soon as it is read, by
// kScanPagesAhead threads that live as long as the scan (a thread per page of 100 rows cost more
// than the page's work), up to kScanPagesAhead pages at a time; logged and handed on here, in
// page order. A page query that fails for good ends the reading, after the pages read before it
// have been handed on.
Status readAhead(const ScanRun& run, bool& stopped) {
  struct Ahead {
    int64_t number;
    std::future<PageStep> prepared;
  };
  BoundedQueue<std::packaged_task<PageStep()>> preparations(kScanPagesAhead);
  std::deque<Ahead> ahead;
  std::vector<std::jthread> preparers;
  // Declared last, so it closes the queue first on the way out: the preparers finish what was
  // handed to them, then end and are joined.
  CloseOnExit<std::packaged_task<PageStep()>> closeOnExit(preparations);
  preparers.reserve(static_cast<size_t>(kScanPagesAhead));
  for (int i = 0; i < kScanPagesAhead; ++i) {
    preparers.emplace_back([&preparations] {
      while (std::optional<std::packaged_task<PageStep()>> preparation = preparations.take()) {
        (*preparation)();
      }
    });
  }
  const auto handOnFirst = [&run, &ahead] {
    Ahead first = std::move(ahead.front());
    ahead.pop_front();
    log::Info(run.texts.pageMessage, log::Int(run.texts.pageKey, first.number));
    first.prepared.get()();
  };
  PageReader reader(run, stopped);
  Status read;
  for (;;) {
    Result<std::optional<Page>> page = reader.next();
    if (!page.ok()) {
      read = Error{page.error()};
      break;
    }
    if (!page->has_value()) break;
    std::packaged_task<PageStep()> preparation(
        [&run, rows = std::move((*page)->rows)]() mutable { return run.work(std::move(rows)); });
    ahead.push_back({(*page)->number, preparation.get_future()});
    preparations.push(std::move(preparation));
    if (ahead.size() == static_cast<size_t>(kScanPagesAhead)) handOnFirst();
  }
  while (!ahead.empty()) handOnFirst();
  return read;
}

}  // namespace

void logRowFailure(const ScanTexts& texts, const Status& read) {
  if (texts.rowFailure) log::Info(*texts.rowFailure, log::Error(read.error()));
}

void runSequential(const ScanRun& run) noexcept {
  guarded(run, [&run](std::atomic<bool>& failed) -> Status {
    const Clock::time_point start = Clock::now();
    const int64_t count = countRows(run, failed);
    bool stopped = false;
    if (Status read = readAhead(run, stopped); !read.ok()) return read;
    logEnd(run, count, start, stopped, failed);
    return Status();
  });
}

void runConcurrent(const ScanRun& run, int tasks) noexcept {
  guarded(run, [&run, tasks](std::atomic<bool>& failed) -> Status {
    const Clock::time_point start = Clock::now();
    const int64_t count = countRows(run, failed);
    bool stopped = false;
    if (Status read = readIntoPageTasks(run, tasks, failed, stopped); !read.ok()) return read;
    logEnd(run, count, start, stopped, failed);
    return Status();
  });
}

}  // namespace paged_scan_detail

}  // namespace ao
