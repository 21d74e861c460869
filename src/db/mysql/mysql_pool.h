#pragma once
// A pool of MySQL connections (MariaDB Connector/C) shared by all tasks. Connections are
// opened when a statement needs one and none is idle, kept idle afterwards (up to a bound)
// and closed when they broke. Each connection is used by one thread at a time.

#include <chrono>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/result.h"
#include "base/server_view.h"

struct st_mysql;
struct st_mysql_stmt;

namespace ao {

struct MysqlEndpoint {
  std::string host;
  unsigned port = 0;
};

// "host:port" (or "[v6-address]:port") with a numeric port; anything else cannot name a
// server.
Result<MysqlEndpoint> parseMysqlAddress(std::string_view address);

struct MysqlLogin {
  std::string user;
  std::string password;  // passed to the client as is, never into any text
  std::string database;
};

struct MysqlPoolOptions {
  std::chrono::seconds connectTimeout{10};
  // Generous: a count over a large table may take a while, yet a server that stopped
  // answering must not hold a task for ever.
  std::chrono::seconds readTimeout{600};
  std::chrono::seconds writeTimeout{600};
  size_t maxIdle = 16;
  // How long, in all, a statement that a passing outage broke is tried again (retriedFailure).
  std::chrono::milliseconds retryFor{30'000};
};

// The prepared statements kept on one connection, by their text, the least recently used
// closed first beyond a bound: reading the same statement again costs one exchange, not three.
class StatementCache {
 public:
  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() { clear(); }

  // The statement prepared for `sql`, or null.
  st_mysql_stmt* find(const std::string& sql);
  // Keeps a statement just prepared for `sql`.
  void keep(const std::string& sql, st_mysql_stmt* statement);
  // Closes the statement for `sql` (it failed).
  void drop(const std::string& sql);
  void clear();

 private:
  static constexpr std::size_t kCapacity = 64;
  using Entry = std::pair<std::string, st_mysql_stmt*>;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> bySql_;
};

// A connection of the pool with the statements prepared on it.
struct PooledConnection {
  explicit PooledConnection(st_mysql* handle) : mysql(handle) {}
  PooledConnection(const PooledConnection&) = delete;
  PooledConnection& operator=(const PooledConnection&) = delete;
  ~PooledConnection();

  st_mysql* mysql;
  StatementCache statements;
  std::chrono::steady_clock::time_point idleSince{};  // when it went back to the pool
};

class MysqlPool {
 public:
  static constexpr std::chrono::seconds kMaxIdleTime{60};

  // A connection lent out of the pool; it goes back on destruction unless discarded.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    ~Lease();

    st_mysql* get() const { return connection_ ? connection_->mysql : nullptr; }
    StatementCache& statements() const { return connection_->statements; }
    // True when it was taken from the idle list, so it may have died while idle.
    bool reused() const { return reused_; }
    // Closes the connection instead of returning it (it broke).
    void discard();
    // From now on stopping the run does not cut the connection: for a session that must last
    // until its holder ends it (a named lock).
    void keepFromStop();

   private:
    friend class MysqlPool;
    Lease(MysqlPool* pool, std::unique_ptr<PooledConnection> connection, bool reused)
        : pool_(pool), connection_(std::move(connection)), reused_(reused) {}
    void release();

    MysqlPool* pool_ = nullptr;
    std::unique_ptr<PooledConnection> connection_;
    bool reused_ = false;
  };

  MysqlPool(MysqlEndpoint endpoint, MysqlLogin login, MysqlPoolOptions options = {});
  ~MysqlPool();
  MysqlPool(const MysqlPool&) = delete;
  MysqlPool& operator=(const MysqlPool&) = delete;

  // An idle connection when there is one, else a new one. A connection idle for longer than
  // kMaxIdleTime is closed instead: the server may have closed it meanwhile (wait_timeout), and
  // a statement kept prepared on it would then meet a dead connection only once it was sent.
  Result<Lease> acquire();
  // Always a new connection.
  Result<Lease> connect();

  size_t idleCount() const;
  const MysqlPoolOptions& options() const { return options_; }
  // What the run has seen of the server; shared with every other pool of the same address.
  // When the run is stopped, the connections lent out are cut: a statement that waits for an
  // answer (up to the read time-out) fails at once; later statements go on new connections
  // whose time-outs are two seconds.
  ServerView& view() const { return *view_; }

 private:
  Lease lend(std::unique_ptr<PooledConnection> connection, bool reused);
  void giveBack(std::unique_ptr<PooledConnection> connection);
  void forget(st_mysql* connection);
  void cutLent();

  const MysqlEndpoint endpoint_;
  const MysqlLogin login_;
  const MysqlPoolOptions options_;
  const std::shared_ptr<ServerView> view_;
  int stopHook_ = -1;
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<PooledConnection>> idle_;  // guarded by mutex_
  // The connections lent out, with their sockets (read when lent, by the thread that owns them).
  std::unordered_map<st_mysql*, int> lent_;  // guarded by mutex_
};

// Client error numbers after which a connection is unusable.
bool isConnectionLost(unsigned errorNumber);
bool isConnectionBroken(unsigned errorNumber);
// Errors that a passing outage causes and that end once it is over: the connection lost or
// refused, the server shutting down, too many connections, a lock wait that timed out or a
// deadlock (the statement was rolled back).
bool isPassingOutage(unsigned errorNumber);
// The kind of a failure with a client or server error number (0: none was given).
ErrorKind errorKindOf(unsigned errorNumber);

}  // namespace ao
