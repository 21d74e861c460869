#pragma once
// The paged source scan that every detail pipeline runs over its source table: count the
// rows that meet the pipeline's conditions and log the count, then read them in pages of
// 100, highest id first, and hand each row, freshly read, to the pipeline's per-row work.
//
// Pages are read by key, each page below the last id read, until a page comes back short.
// Reading by offset would lose or repeat rows whenever the table changes during the scan
// and would cost more the deeper the page; by key every row present throughout the scan is
// read exactly once. The count is logged only; it does not limit the pages.
//
// Every scan ends with its pipeline's guard: any failure inside the scan is caught and
// logged, and the guard's closing line is always written. A scan with any failure (a failed
// count, which the operator must see although the pages do not depend on it; a page query
// that still fails after its retries; a failure in the per-row work) marks the run as failed
// in the run's tally, once per scan. A scan never closes a queue: that is the caller's step once
// the scan has returned.
//
// A failed page query is tried again kScanPageRetries times: these retries are the ones for what
// the server answered with a failure. Not a failure its statement has already retried itself
// (Error::retriedBelow: a MySQL statement rides out an outage for as long as the run waits for
// its server, mysql_statement.h), so that a page never waits for an outage twice.

#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "db/mysql/mysql_db.h"
#include "flow/run_tally.h"

namespace ao {

inline constexpr int64_t kScanPageSize = 100;
inline constexpr int kScanPageTasks = 5;    // pages in flight at most, concurrent mode
inline constexpr int kScanPagesAhead = 3;   // pages in flight at most, sequential mode
inline constexpr int kScanPageRetries = 2;  // further attempts of a failed page query
inline constexpr std::chrono::milliseconds kScanRetryPause{200};

// Where a scan reads.
struct ScanSource {
  const MysqlDB* db = nullptr;
  std::string table{};
  std::string where{};  // the pipeline's conditions joined with AND, cut-off included
  Params params{};      // one value per placeholder of `where`, endTime among them
};

// The log texts of one pipeline's scan, used byte for byte.
struct ScanTexts {
  std::string message{};      // the count line, a failed count and the duration line
  std::string countKey{};     // the count line's field
  std::string pageMessage{};  // the line of each page read, with the page number (from 0)
  std::string pageKey{};
  std::string endMessage{};  // after the last page, with the count
  std::string endKey{};
  std::optional<std::string> rowFailure{};    // a row that fails to read; none: not logged
  std::string pageFailure{};                  // each failed page query, with "error"
  std::string panicMessage{};                 // the guard, on a failure, with "reason"
  std::string closing{};                      // the guard, always, as the scan's last line
  std::optional<std::string> closingField{};  // a text field of the closing line, value ""

  // The texts most sequential pipelines share: everything under `message`, page key
  // "current page ", end "<message> 迭代结束" with "数据总量", row failure
  // "<message>,ScanRows err ", guard "Panic recovered" and closing line `message`.
  static ScanTexts sequential(std::string message, std::string countKey);
};

template <class Source>
struct ScanSpec {
  ScanSource source{};
  // A row whose key comes out empty yields nothing. Null: every row reaches the per-row
  // work, for a pipeline that does something before its own key test.
  std::string Source::*skipKey = nullptr;
  ScanTexts texts{};
  std::chrono::milliseconds retryPause = kScanRetryPause;  // before each retry of a page
};

// One row of a page as read: its record, read as far as it would read, and how the read went.
template <class Source>
struct ScannedRow {
  Source record{};
  Status read;
};

// A page's work comes in two steps. The first gets the page as read and prepares it (its
// lookups); it runs as soon as the page is read, beside the preparation of other pages. The
// second, which the first returns, hands the page's rows on; a sequential scan runs these in
// page order, in its own task.
using PageStep = std::function<void()>;

namespace paged_scan_detail {

using PageQuery = std::function<Result<RowSet>(const Select&)>;
using PageWork = std::function<PageStep(RowSet&&)>;

struct ScanRun {
  const ScanSource& source;
  const ScanTexts& texts;
  RunTally& tally;
  std::chrono::milliseconds retryPause;
  PageQuery query;
  PageWork work;
};

void runSequential(const ScanRun& run) noexcept;
void runConcurrent(const ScanRun& run, int tasks) noexcept;
void logRowFailure(const ScanTexts& texts, const Status& read);

template <class Source, class PerPage>
ScanRun makeRun(const ScanSpec<Source>& spec, RunTally& tally, PerPage& perPage) {
  return ScanRun{
      .source = spec.source,
      .texts = spec.texts,
      .tally = tally,
      .retryPause = spec.retryPause,
      .query = [&spec](const Select& select) -> Result<RowSet> {
        return spec.source.db->template selectRows<Source>(select);
      },
      .work = [&perPage](RowSet&& rows) -> PageStep {
        std::vector<ScannedRow<Source>> page(rows.size());
        const std::vector<int> columns = rows.fieldColumns<Source>();
        for (size_t row = 0; row < rows.size(); ++row) {
          page[row].read = rows.scan(row, page[row].record, columns);
        }
        rows = RowSet();
        return perPage(std::move(page));
      },
  };
}

}  // namespace paged_scan_detail

// Whether a read row goes on to the pipeline's work: a row that failed to read is logged (where
// the pipeline logs it) and goes on as read; a row whose key came out empty yields nothing.
template <class Source>
bool rowGoesOn(const ScanSpec<Source>& spec, const ScannedRow<Source>& row) {
  if (!row.read.ok()) paged_scan_detail::logRowFailure(spec.texts, row.read);
  return spec.skipKey == nullptr || !(row.record.*spec.skipKey).empty();
}

// The scans over whole pages: `perPage` gets each page's rows as read (a
// std::vector<ScannedRow<Source>>), prepares them and returns the step that hands them on, which
// goes through them with rowGoesOn. Sequential: up to kScanPagesAhead pages are prepared at a
// time, while the caller's task reads the next page and hands the pages on one after another, in
// page order; concurrent: up to `tasks` pages at a time, each prepared and handed on in a task
// of its own (below).
template <class Source, class PerPage>
void pagedScanPages(const ScanSpec<Source>& spec, RunTally& tally, PerPage&& perPage) {
  paged_scan_detail::runSequential(paged_scan_detail::makeRun(spec, tally, perPage));
}

template <class Source, class PerPage>
void pagedScanPagesConcurrent(const ScanSpec<Source>& spec, RunTally& tally, PerPage&& perPage,
                              int tasks = kScanPageTasks) {
  paged_scan_detail::runConcurrent(paged_scan_detail::makeRun(spec, tally, perPage), tasks);
}

// Sequential mode: the pages one after another, in the caller's task. `perRow` gets each
// row's record, read as far as it would read; a row that fails to read still reaches it.
// Returns after the guard's closing line.
template <class Source, std::invocable<Source&> PerRow>
void pagedScan(const ScanSpec<Source>& spec, RunTally& tally, PerRow&& perRow) {
  pagedScanPages(spec, tally, [&](std::vector<ScannedRow<Source>> page) -> PageStep {
    return [&spec, &perRow, page = std::move(page)]() mutable {
      for (ScannedRow<Source>& row : page) {
        if (rowGoesOn(spec, row)) perRow(row.record);
      }
    };
  });
}

// Concurrent mode: the caller's task reads the pages in turn and hands each to one of at
// most `tasks` page tasks, so that at most that many pages are processed at a time;
// `perRow` is therefore called from several threads at once, each call with its own record.
// A failure inside one page's processing ends that page only (logged; the run is marked
// failed). Returns once every page task has ended, on every path.
template <class Source, std::invocable<Source&> PerRow>
void pagedScanConcurrent(const ScanSpec<Source>& spec, RunTally& tally, PerRow&& perRow,
                         int tasks = kScanPageTasks) {
  pagedScanPagesConcurrent(
      spec, tally,
      [&](std::vector<ScannedRow<Source>> page) -> PageStep {
        return [&spec, &perRow, page = std::move(page)]() mutable {
          for (ScannedRow<Source>& row : page) {
            if (rowGoesOn(spec, row)) perRow(row.record);
          }
        };
      },
      tasks);
}

}  // namespace ao
