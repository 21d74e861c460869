#pragma once
// Reads a scan's pages one after the other, by key: each page is the next kScanPageSize rows,
// highest id first, below the last id of the page before, until a page comes back short. By key
// every row present throughout the scan is read exactly once, however the table changes
// meanwhile, and a deep page costs no more than the first; by offset, rows would be lost or read
// twice whenever the table changed, and each page would cost more than the one before.
//
// The reader sends each page's Select through the query it is given and knows nothing else of
// the database. Its contract:
//   - next() gives the pages in turn, numbered from 0, the short page that ends the scan
//     included (a full last page is followed by an empty one); after it, nothing;
//   - a page query that fails is logged at each attempt (the scan's page failure line, with
//     "error") and tried again kScanPageRetries times, retryPause apart: these retries are the
//     ones for what the server answered with a failure. Not a failure the query has retried
//     itself (Error::retriedBelow: a MySQL statement rides out an outage for as long as the run
//     waits for its server, mysql_statement.h), so that a page never waits for an outage twice;
//   - a page that still fails, or whose last row has no id that reads as a number, is an
//     error: the scan cannot go on past it;
//   - once the run is interrupted, no further page is read and stopped() says so. A retry pause
//     hears the run's stop through the server's view: it ends the reading the same way, at once.
// One task reads the pages.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "base/server_view.h"
#include "db/mysql/mysql_db.h"

namespace ao {

inline constexpr int64_t kScanPageSize = 100;
inline constexpr int kScanPageRetries = 2;  // further attempts of a failed page query
inline constexpr std::chrono::milliseconds kScanRetryPause{200};

// Runs one page's Select.
using PageQuery = std::function<Result<RowSet>(const Select&)>;

// Where the pages come from.
struct PageSource {
  std::string table{};
  std::string where{};  // the scan's conditions, cut-off included; empty: every row
  Params params{};      // one value per placeholder of `where`
  PageQuery query{};
  // The source's server, whose view the retry pauses hear (null: a pause nothing cuts short).
  const ServerView* server = nullptr;
  std::chrono::milliseconds retryPause = kScanRetryPause;
};

struct Page {
  int64_t number = 0;  // from 0
  RowSet rows;
};

class PageReader {
 public:
  // `failureMessage`: the line of a failed page query; `interrupted`: the run's interruption.
  PageReader(PageSource source, std::string failureMessage, const std::atomic<bool>& interrupted);

  // The next page; nullopt once the page that ends the scan has been read, or once the run has
  // been interrupted. An error when the page cannot be read.
  Result<std::optional<Page>> next();
  // Whether the run's interruption ended the reading before its last page.
  bool stopped() const { return stopped_; }

 private:
  Result<std::optional<Page>> taken(RowSet rows);

  const PageSource source_;
  const std::string failureMessage_;
  const std::atomic<bool>& interrupted_;
  int64_t number_ = 0;
  std::optional<int64_t> below_;
  bool done_ = false;
  bool stopped_ = false;
};

}  // namespace ao
