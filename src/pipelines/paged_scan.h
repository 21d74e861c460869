#pragma once
// The paged source scan that every detail pipeline runs over its source table: count the rows
// that meet the pipeline's conditions and log the count, then read them in pages of 100, highest
// id first, and hand each row, freshly read, to the pipeline's per-row work. The count is logged
// only; it does not limit the pages.
//
// A scan is put together from three parts, each with its own contract:
//   - page_reader.h: the pages by key, with the retries of a failed page query;
//   - page_scheduler.h: the pages handed on to the work, in order or several at a time;
//   - scan_guard.h: the guard the scan ends with, which logs any failure, writes the closing
//     line and marks the run failed once per failed scan (a failed count, which the operator
//     must see although the pages do not depend on it; a page that could not be read; a failure
//     in the per-row work; an interruption).
// The entry points below read the source through its MySQL handle; scanInOrder and
// scanConcurrently run the same scan over the queries they are given. A scan never closes a
// queue: that is the caller's step once the scan has returned.

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"
#include "db/mysql/mysql_db.h"
#include "flow/run_tally.h"
#include "pipelines/page_reader.h"
#include "pipelines/page_scheduler.h"
#include "pipelines/scan_texts.h"

namespace ao {

// Where a scan reads.
struct ScanSource {
  const MysqlDB* db = nullptr;
  std::string table{};
  std::string where{};  // the pipeline's conditions joined with AND, cut-off included
  Params params{};      // one value per placeholder of `where`, endTime among them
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

// A scan's queries: its count and one page, and the server whose view the page's retry pauses
// hear.
struct ScanQueries {
  std::function<Result<int64_t>(const Select&)> count{};
  PageQuery page{};
  const ServerView* server = nullptr;
};

// One scan, whatever its records: the source's table, conditions and values (its handle is not
// used: `queries` read it), the texts, the run's tally, and the work each page is handed to.
struct ScanRun {
  const ScanSource& source;
  const ScanTexts& texts;
  RunTally& tally;
  std::chrono::milliseconds retryPause;
  ScanQueries queries;  // without them (no handle), the scan fails at once
  PageWork work;
};

// The scan with its guard, its pages handed on in order (handPagesOnInOrder) or by up to `tasks`
// page tasks (handPagesOnConcurrently). Returns after the guard's closing line.
void scanInOrder(const ScanRun& run) noexcept;
void scanConcurrently(const ScanRun& run, int tasks) noexcept;

namespace paged_scan_detail {

template <class Source>
ScanQueries queriesOf(const MysqlDB* db) {
  if (db == nullptr) return {};
  return ScanQueries{
      .count = [db](const Select& select) { return db->count(select); },
      .page = [db](const Select& select) { return db->template selectRows<Source>(select); },
      .server = db->serverView(),
  };
}

template <class Source, class PerPage>
ScanRun makeRun(const ScanSpec<Source>& spec, RunTally& tally, PerPage& perPage) {
  return ScanRun{
      .source = spec.source,
      .texts = spec.texts,
      .tally = tally,
      .retryPause = spec.retryPause,
      .queries = queriesOf<Source>(spec.source.db),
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
  if (!row.read.ok()) logRowFailure(spec.texts, row.read);
  return spec.skipKey == nullptr || !(row.record.*spec.skipKey).empty();
}

// The scans over whole pages: `perPage` gets each page's rows as read (a
// std::vector<ScannedRow<Source>>), prepares them and returns the step that hands them on, which
// goes through them with rowGoesOn. Sequential: up to kScanPagesAhead pages are prepared at a
// time, while the caller's task reads the next page and hands the pages on one after another, in
// page order; concurrent: up to `tasks` pages at a time, each prepared and handed on in a task
// of its own (page_scheduler.h).
template <class Source, class PerPage>
void pagedScanPages(const ScanSpec<Source>& spec, RunTally& tally, PerPage&& perPage) {
  scanInOrder(paged_scan_detail::makeRun(spec, tally, perPage));
}

template <class Source, class PerPage>
void pagedScanPagesConcurrent(const ScanSpec<Source>& spec, RunTally& tally, PerPage&& perPage,
                              int tasks = kScanPageTasks) {
  scanConcurrently(paged_scan_detail::makeRun(spec, tally, perPage), tasks);
}

namespace paged_scan_detail {

// Each page's rows that go on, one after the other, to `perRow`.
template <class Source, class PerRow>
auto rowByRow(const ScanSpec<Source>& spec, PerRow& perRow) {
  return [&spec, &perRow](std::vector<ScannedRow<Source>> page) -> PageStep {
    return [&spec, &perRow, page = std::move(page)]() mutable {
      for (ScannedRow<Source>& row : page) {
        if (rowGoesOn(spec, row)) perRow(row.record);
      }
    };
  };
}

}  // namespace paged_scan_detail

// Sequential mode: the pages one after another, in the caller's task. `perRow` gets each
// row's record, read as far as it would read; a row that fails to read still reaches it.
// Returns after the guard's closing line.
template <class Source, std::invocable<Source&> PerRow>
void pagedScan(const ScanSpec<Source>& spec, RunTally& tally, PerRow&& perRow) {
  pagedScanPages(spec, tally, paged_scan_detail::rowByRow(spec, perRow));
}

// Concurrent mode: the caller's task reads the pages in turn and hands each to one of at
// most `tasks` page tasks, so that at most that many pages are processed at a time;
// `perRow` is therefore called from several threads at once, each call with its own record.
// A failure inside one page's processing ends that page only (logged; the run is marked
// failed). Returns once every page task has ended, on every path.
template <class Source, std::invocable<Source&> PerRow>
void pagedScanConcurrent(const ScanSpec<Source>& spec, RunTally& tally, PerRow&& perRow,
                         int tasks = kScanPageTasks) {
  pagedScanPagesConcurrent(spec, tally, paged_scan_detail::rowByRow(spec, perRow), tasks);
}

}  // namespace ao
