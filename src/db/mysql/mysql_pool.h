#pragma once
// A pool of MySQL connections (MariaDB Connector/C) shared by all tasks. Connections are
// opened when a statement needs one and none is idle, kept idle afterwards (up to a bound)
// and closed when they broke. Each connection is used by one thread at a time.

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

struct st_mysql;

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
};

class MysqlPool {
 public:
  // A connection lent out of the pool; it goes back on destruction unless discarded.
  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    ~Lease();

    st_mysql* get() const { return connection_; }
    // True when it was taken from the idle list, so it may have died while idle.
    bool reused() const { return reused_; }
    // Closes the connection instead of returning it (it broke).
    void discard();

   private:
    friend class MysqlPool;
    Lease(MysqlPool* pool, st_mysql* connection, bool reused)
        : pool_(pool), connection_(connection), reused_(reused) {}
    void release();

    MysqlPool* pool_ = nullptr;
    st_mysql* connection_ = nullptr;
    bool reused_ = false;
  };

  MysqlPool(MysqlEndpoint endpoint, MysqlLogin login, MysqlPoolOptions options = {});
  ~MysqlPool();
  MysqlPool(const MysqlPool&) = delete;
  MysqlPool& operator=(const MysqlPool&) = delete;

  // An idle connection when there is one, else a new one.
  Result<Lease> acquire();
  // Always a new connection.
  Result<Lease> connect();

  size_t idleCount() const;

 private:
  void giveBack(st_mysql* connection);

  const MysqlEndpoint endpoint_;
  const MysqlLogin login_;
  const MysqlPoolOptions options_;
  mutable std::mutex mutex_;
  std::vector<st_mysql*> idle_;  // guarded by mutex_
};

// Client error numbers after which a connection is unusable.
bool isConnectionLost(unsigned errorNumber);
bool isConnectionBroken(unsigned errorNumber);
// The kind of a failure with a client or server error number (0: none was given).
ErrorKind errorKindOf(unsigned errorNumber);

}  // namespace ao
