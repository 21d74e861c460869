#include "db/clickhouse/insert_fate.h"

#include <unistd.h>

#include <atomic>
#include <random>

#include "db/clickhouse/clickhouse_http.h"

namespace ao {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPoll{250};

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string newQueryId() {
  static std::atomic<uint64_t> counter{0};
  static const uint64_t salt = std::random_device{}();
  char id[80];
  std::snprintf(id, sizeof id, "ao-%d-%016llx-%llu", static_cast<int>(getpid()),
                static_cast<unsigned long long>(salt),
                static_cast<unsigned long long>(counter.fetch_add(1)));
  return id;
}

Status insertFate(const ClickhouseClient& db, std::string_view queryId) {
  // Query ids are made by newQueryId: letters, digits and "-" only, safe inside a literal.
  const std::string id = "'" + std::string(queryId) + "'";
  ServerView* server = db.serverView();
  const Clock::time_point deadline = server != nullptr ? server->waitEnd() : Clock::now();
  const auto unknown = [&](const std::string& why) {
    return Error{ErrorKind::kUnknownOutcome,
                 "the insert may have been stored (query " + std::string(queryId) + "): " + why};
  };
  // Whether to ask again after a pause: while the run still waits for the server.
  const auto askAgain = [&] { return server != nullptr && server->pauseWithin(deadline, kPoll); };

  // The server may still be working on it, or be restarting.
  for (;;) {
    Result<std::string> running =
        db.query("SELECT count() FROM system.processes WHERE query_id = " + id);
    if (running.ok() && trimmed(*running) == "0") break;
    if (!askAgain()) {
      return unknown(running.ok() ? "the server is still running it"
                                  : "cannot ask the server: " + running.error());
    }
  }

  // The query log is written in the background; flushing it may be refused, then wait for it.
  (void)db.exec("SYSTEM FLUSH LOGS");
  for (;;) {
    Result<std::string> logged =
        db.query("SELECT toString(type), exception FROM system.query_log WHERE query_id = " + id +
                 " AND type != 1 ORDER BY event_time DESC LIMIT 1 FORMAT TabSeparated");
    if (logged.ok()) {
      // The type is an enum on newer servers and a number (2 finished, 3 and 4 failed) on older.
      const std::string row = trimmed(*logged);
      if (row.starts_with("QueryFinish") || row.starts_with("2\t")) return Status();
      if (row.starts_with("Exception") || row.starts_with("3\t") || row.starts_with("4\t")) {
        const std::string exception = row.substr(row.find('\t') + 1);
        return Error{ErrorKind::kRefused,
                     "clickhouse: the insert failed on the server, its answer lost: " + exception};
      }
    }
    if (!askAgain()) {
      return unknown(logged.ok() ? "the query log does not hold it"
                                 : "cannot ask the server: " + logged.error());
    }
  }
}

}  // namespace ao
