#pragma once
// A named lock that the MySQL server keeps (GET_LOCK) for as long as the session that took it:
// held on a connection of its own, which nothing else uses and stopping the run does not cut.
// Every process that asks the same server for the same name meets it, however it spells the
// server's address and whatever host it runs on; the server drops it when the session ends, a
// killed process's included.

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "db/mysql/mysql_db.h"
#include "db/mysql/mysql_pool.h"

namespace ao {

class MysqlNamedLock {
 public:
  MysqlNamedLock() = default;
  MysqlNamedLock(MysqlNamedLock&&) noexcept = default;
  MysqlNamedLock& operator=(MysqlNamedLock&& other) noexcept;
  MysqlNamedLock(const MysqlNamedLock&) = delete;
  MysqlNamedLock& operator=(const MysqlNamedLock&) = delete;
  ~MysqlNamedLock() { release(); }

  // Takes the lock `name` on the server of `db`, without waiting. Refused (kRefused) when another
  // session holds it; failed when the server cannot be asked.
  static Result<MysqlNamedLock> take(const MysqlDB& db, std::string_view name);

  // Lets the next holder in: the session ends, and the lock with it.
  void release();
  bool held() const { return connection_.get() != nullptr; }

 private:
  MysqlNamedLock(std::shared_ptr<MysqlPool> pool, MysqlPool::Lease connection, std::string name)
      : pool_(std::move(pool)), connection_(std::move(connection)), name_(std::move(name)) {}
  std::shared_ptr<MysqlPool> pool_;  // outlives the connection lent from it
  MysqlPool::Lease connection_;
  std::string name_;
};

// The name of a lock for `identity` (any text): "account_order:" and 16 hex digits of the text's
// FNV-1a hash, within the 64 characters MySQL allows a lock's name, and the same in every
// process.
std::string namedLockName(std::string_view identity);

}  // namespace ao
