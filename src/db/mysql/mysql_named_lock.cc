#include "db/mysql/mysql_named_lock.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>
#include <variant>

#include "db/mysql/mysql_statement.h"

namespace ao {

namespace {

// The answer of a statement that yields one integer (NULL: nullopt).
Result<std::optional<int64_t>> oneNumber(const Result<StatementOutcome>& outcome) {
  if (!outcome.ok()) return outcome.failure();
  return firstNumber(outcome->rows);
}

}  // namespace

MysqlNamedLock& MysqlNamedLock::operator=(MysqlNamedLock&& other) noexcept {
  if (this != &other) {
    release();
    pool_ = std::move(other.pool_);
    connection_ = std::move(other.connection_);
    name_ = std::move(other.name_);
  }
  return *this;
}

Result<MysqlNamedLock> MysqlNamedLock::take(const MysqlDB& db, std::string_view name) {
  std::shared_ptr<MysqlPool> pool = db.sharedPool();
  if (pool == nullptr) return Error{ErrorKind::kUnreachable, db.openError()};
  Result<MysqlPool::Lease> connection = pool->connect();
  if (!connection.ok()) return connection.failure();
  MysqlNamedLock lock(std::move(pool), std::move(*connection), std::string(name));
  // The session lasts as long as the run: the server must not close it as idle meanwhile (the
  // longest wait it allows is a year).
  if (Result<StatementOutcome> set =
          runOnConnection(lock.connection_, {"SET SESSION wait_timeout = 31536000", {}});
      !set.ok()) {
    return set.failure();
  }
  Result<std::optional<int64_t>> got =
      oneNumber(runOnConnection(lock.connection_, {"SELECT GET_LOCK(?, 0)", {std::string(name)}}));
  if (!got.ok()) return got.failure();
  if (!got->has_value()) return Error{ErrorKind::kFailed, "GET_LOCK answered NULL"};
  if (**got != 1) {
    return Error{ErrorKind::kRefused, "another session holds the lock " + std::string(name)};
  }
  lock.connection_.keepFromStop();
  return lock;
}

void MysqlNamedLock::release() {
  if (!held()) return;
  // Ending the session frees the lock: closing the connection waits for no answer.
  connection_.discard();
  pool_.reset();
}

std::string namedLockName(std::string_view identity) {
  uint64_t hash = 14695981039346656037ULL;
  for (unsigned char c : identity) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return "account_order:" + std::string(hex);
}

}  // namespace ao
