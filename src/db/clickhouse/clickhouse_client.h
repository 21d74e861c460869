#pragma once
// The ClickHouse handle: statements over the server's HTTP interface, shared by all tasks.
//
// States, fixed when the handle is opened:
//   - open: the server answered the version query; statements go to the server;
//   - failed: the settings name a server, but opening failed (unreachable, refused
//     credentials, unknown database); every statement fails with the opening error, without
//     contacting the server (no retry until the process restarts);
//   - no pool: the settings cannot name a server at all (Host not host:port), or the handle was
//     never opened; every statement fails. The truncation step treats this state as fatal.
//
// Copies share one connection pool; all operations are safe from many threads at once.

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "base/server_view.h"

namespace ao {

class ClickhouseHttp;

struct ClickhouseSettings {
  std::string host;  // host:port of the HTTP interface
  std::string user;
  std::string password;
  std::string database;  // empty: the user's default database
  std::chrono::milliseconds connect_timeout{10000};
  // Longest time a statement may go without a byte moving (see ClickhouseHttpOptions).
  std::chrono::seconds reply_timeout{20};
  // How long, in all, the server may stay unreachable before it is taken as down (server_view.h);
  // each run sets its own.
  std::chrono::milliseconds retry_for{30'000};
};

class ClickhouseClient {
 public:
  // A handle that was never opened: no pool.
  ClickhouseClient();

  // Builds the pool and asks the server for its version once (SELECT version()).
  static ClickhouseClient open(const ClickhouseSettings& settings);

  bool isOpen() const { return open_; }
  // False only in the "no pool" state.
  bool hasPool() const { return http_ != nullptr; }
  // Why the handle is failed or has no pool; empty when open.
  const std::string& openError() const { return open_error_; }
  const std::string& database() const { return database_; }
  // The answer to the version query of open(); empty unless open.
  const std::string& serverVersion() const { return server_version_; }
  // Connections the pool has opened so far; 0 without a pool.
  uint64_t connectionsOpened() const;
  // What the run has seen of the server (null without a pool).
  ServerView* serverView() const { return view_.get(); }
  // How long a statement may go without a byte of its reply moving (ClickhouseSettings).
  std::chrono::seconds replyTimeout() const { return reply_timeout_; }

  // A copy whose statements also carry these server settings (name, value), on the same pool.
  ClickhouseClient withSettings(
      const std::vector<std::pair<std::string, std::string>>& settings) const;

  // Runs a statement that returns no rows (DDL, TRUNCATE). Never sent twice by the client.
  Status exec(std::string_view sql) const;
  // Runs a statement that only reads and returns the reply's body as the server formats it
  // (TabSeparated unless the statement names a FORMAT). The client may send it again on a new
  // connection when a kept-alive one turns out dead.
  Result<std::string> query(std::string_view sql) const;
  // INSERT INTO <database>.<table> (<columns>) FORMAT RowBinary, the rows (row_binary.h) as the
  // body. Identifiers are quoted; without a database the table is named alone. Never sent twice
  // by the client. With a query id
  // the insert is sent under it and recorded in the server's query log (when the server keeps
  // one), so that insertFate can tell whether it was carried out when its reply is lost.
  Status insertRowBinary(std::string_view table, const std::vector<std::string>& columns,
                         std::string_view rows, std::string_view queryId = {}) const {
    return insertRowBinary(table, columns, std::span<const std::string_view>(&rows, 1), queryId);
  }
  // The same with the rows' bytes in pieces, sent one after the other.
  Status insertRowBinary(std::string_view table, const std::vector<std::string>& columns,
                         std::span<const std::string_view> rows, std::string_view queryId) const;

 private:
  Result<std::string> post(const std::string& url, std::span<const std::string_view> body,
                           bool binary, bool onlyReads) const;
  Result<std::string> post(const std::string& url, std::string_view body, bool binary,
                           bool onlyReads) const {
    return post(url, std::span<const std::string_view>(&body, 1), binary, onlyReads);
  }

  std::shared_ptr<const ClickhouseHttp> http_;
  std::shared_ptr<ServerView> view_;
  std::string base_url_;
  std::string database_;
  bool open_ = false;
  std::string open_error_ = "never opened";
  std::string server_version_;
  std::chrono::seconds reply_timeout_{};
};

}  // namespace ao
