/*
 * Reads a table downwards by id, keeping its place between calls in the last id seen. next()
 * builds the page's Select from the source and that id, runs it with retries, and passes the rows
 * to taken(), which numbers the page and either moves the place down or marks the end.
 */
#include "pipelines/page_reader.h"

#include <string_view>
#include <utility>
#include <vector>

#include "base/backoff.h"
#include "common_utils/log/log.h"

namespace ao {
namespace {

namespace log = common_utils::log;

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
    // The row index needs at least one row: taken() asks for the last id of a full page only.
    const Status read = assignCell(rows.at(rows.size() - 1, column), id);
    if (!read.ok())
      return Error{ErrorKind::kBadData, "the id of a page's last row: " + read.error()};
    return id;
  }
  return Error{ErrorKind::kBadData, "the page has no id column"};
}

}  // namespace

PageReader::PageReader(PageSource source, std::string failureMessage,
                       const std::atomic<bool>& interrupted)
    : source_(std::move(source)),
      failureMessage_(std::move(failureMessage)),
      interrupted_(interrupted) {}

Result<std::optional<Page>> PageReader::next() {
  // Tested before the interruption, so a run interrupted after its last page does not count as
  // stopped.
  if (done_) return std::optional<Page>();
  if (interrupted_.load()) {
    done_ = stopped_ = true;
    return std::optional<Page>();
  }
  Select select{
      .table = source_.table,
      .where = source_.where,
      .params = source_.params,
      .orderBy = "id desc",
      .limit = kScanPageSize,
      .logged = true,
  };
  if (below_) {
    // The parentheses keep an OR in the scan's conditions together: "a OR b" becomes "(a OR b) AND
    // id < ?".
    select.where = select.where.empty() ? "id < ?" : "(" + select.where + ") AND id < ?";
    // Goes last, as its placeholder does.
    select.params.emplace_back(*below_);
  }
  // The same pause between the attempts: a failure the server answered is no outage to wait out.
  Backoff backoff({.first = source_.retryPause, .longest = source_.retryPause});
  for (int attempt = 0;; ++attempt) {
    Result<RowSet> rows = source_.query(select);
    if (rows.ok()) return taken(std::move(*rows));
    log::Info(failureMessage_, log::Error(rows.error()));
    // Attempts count from 0, so two retries make three queries, and the last failure returns
    // without a pause.
    if (rows.failure().retriedBelow || attempt == kScanPageRetries) return rows.failure();
    if (!backoff.wait(source_.server)) {
      done_ = stopped_ = true;
      return std::optional<Page>();
    }
  }
}

Result<std::optional<Page>> PageReader::taken(RowSet rows) {
  Page page{.number = number_++, .rows = std::move(rows)};
  if (page.rows.size() < static_cast<size_t>(kScanPageSize)) {
    done_ = true;
  } else {
    const Result<int64_t> last = lastId(page.rows);
    if (!last.ok()) return last.failure();
    // Ids descend, so after a page of 900 to 801 the next one starts below 801.
    below_ = *last;
  }
  return std::optional<Page>(std::move(page));
}

}  // namespace ao
