#include "db/mysql/mysql_pool.h"

#include <errmsg.h>
#include <mysql.h>
#include <mysqld_error.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <utility>

namespace ao {
namespace {

std::once_flag g_libraryOnce;

// The time-outs of a connection made once the run is stopped.
constexpr std::chrono::seconds kStoppedTimeout{2};

// The client library wants one global initialisation, and per-thread state set up before
// a thread's first call and released when the thread ends.
void ensureClientReady() {
  std::call_once(g_libraryOnce, [] { mysql_library_init(0, nullptr, nullptr); });
  struct ThreadState {
    ThreadState() { mysql_thread_init(); }
    ~ThreadState() { mysql_thread_end(); }
  };
  thread_local ThreadState state;
}

}  // namespace

Result<MysqlEndpoint> parseMysqlAddress(std::string_view address) {
  const auto invalid = [&] {
    return Error{ErrorKind::kBadData,
                 "invalid MySQL address \"" + std::string(address) + "\": want host:port"};
  };
  std::string_view host;
  std::string_view port;
  if (address.starts_with('[')) {
    const size_t close = address.find(']');
    if (close == std::string_view::npos || address.substr(close + 1, 1) != ":") return invalid();
    host = address.substr(1, close - 1);
    port = address.substr(close + 2);
  } else {
    const size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) return invalid();
    host = address.substr(0, colon);
    port = address.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return invalid();
  }
  unsigned number = 0;
  auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (host.empty() || port.empty() || error != std::errc() || end != port.data() + port.size() ||
      number == 0 || number > 65535) {
    return invalid();
  }
  return MysqlEndpoint{std::string(host), number};
}

bool isConnectionLost(unsigned errorNumber) {
  return errorNumber == CR_SERVER_GONE_ERROR || errorNumber == CR_SERVER_LOST ||
         errorNumber == CR_SERVER_LOST_EXTENDED || errorNumber == ER_CONNECTION_KILLED ||
         errorNumber == ER_SERVER_SHUTDOWN;
}

ErrorKind errorKindOf(unsigned errorNumber) {
  // The client's own errors (2000 and up) mean the server was not reached or the connection
  // broke; the server's own errors are its answer.
  if (isConnectionLost(errorNumber) || errorNumber >= CR_MIN_ERROR) return ErrorKind::kUnreachable;
  switch (errorNumber) {
    // A value the table cannot take: the statement may go through without the row that holds it.
    case ER_BAD_NULL_ERROR:                   // 1048 column cannot be null
    case ER_DUP_ENTRY:                        // 1062 duplicate key
    case ER_WARN_DATA_OUT_OF_RANGE:           // 1264 out of range value
    case WARN_DATA_TRUNCATED:                 // 1265 data truncated
    case ER_TRUNCATED_WRONG_VALUE:            // 1292 incorrect value (dates)
    case ER_TRUNCATED_WRONG_VALUE_FOR_FIELD:  // 1366 incorrect string value
    case ER_DATA_TOO_LONG:                    // 1406 data too long
    case ER_NO_REFERENCED_ROW_2:              // 1452 foreign key
    case ER_DATA_OUT_OF_RANGE:                // 1690 value out of range
      return ErrorKind::kBadData;
    // The table itself cannot be written: no statement on it will go through.
    case ER_OPEN_AS_READONLY:              // 1036 table is read only
    case ER_DBACCESS_DENIED_ERROR:         // 1044 no access to the database
    case ER_BAD_DB_ERROR:                  // 1049 unknown database
    case ER_BAD_FIELD_ERROR:               // 1054 unknown column
    case ER_TABLEACCESS_DENIED_ERROR:      // 1142 command denied on the table
    case ER_COLUMNACCESS_DENIED_ERROR:     // 1143 command denied on a column
    case ER_NO_SUCH_TABLE:                 // 1146 table does not exist
    case ER_SPECIFIC_ACCESS_DENIED_ERROR:  // 1227 a privilege is missing
    case ER_OPTION_PREVENTS_STATEMENT:     // 1290 --read-only and the like
    case ER_NON_INSERTABLE_TABLE:          // 1471 a view that cannot take rows
      return ErrorKind::kTableRefused;
    default:
      break;
  }
  if (errorNumber > 0) return ErrorKind::kRefused;
  return ErrorKind::kFailed;
}

bool isPassingOutage(unsigned errorNumber) {
  switch (errorNumber) {
    case CR_CONNECTION_ERROR:           // 2002 no server at the socket
    case CR_CONN_HOST_ERROR:            // 2003 no server at the port
    case ER_CON_COUNT_ERROR:            // 1040 too many connections
    case ER_TOO_MANY_USER_CONNECTIONS:  // 1203
    case ER_LOCK_WAIT_TIMEOUT:          // 1205
    case ER_LOCK_DEADLOCK:              // 1213
      return true;
    default:
      return isConnectionLost(errorNumber);
  }
}

bool isConnectionBroken(unsigned errorNumber) {
  // Any client-side error (2000 and up) may leave the protocol state unknown.
  return isConnectionLost(errorNumber) || errorNumber >= CR_MIN_ERROR;
}

st_mysql_stmt* StatementCache::find(const std::string& sql) {
  const auto found = bySql_.find(sql);
  if (found == bySql_.end()) return nullptr;
  entries_.splice(entries_.begin(), entries_, found->second);
  return found->second->second;
}

void StatementCache::keep(const std::string& sql, st_mysql_stmt* statement) {
  drop(sql);
  entries_.emplace_front(sql, statement);
  bySql_[sql] = entries_.begin();
  if (entries_.size() > kCapacity) drop(entries_.back().first);
}

void StatementCache::drop(const std::string& sql) {
  const auto found = bySql_.find(sql);
  if (found == bySql_.end()) return;
  mysql_stmt_close(found->second->second);
  entries_.erase(found->second);
  bySql_.erase(found);
}

void StatementCache::clear() {
  for (Entry& entry : entries_) mysql_stmt_close(entry.second);
  entries_.clear();
  bySql_.clear();
}

PooledConnection::~PooledConnection() {
  statements.clear();  // before the connection they live on
  mysql_close(mysql);
}

MysqlPool::Lease::Lease(Lease&& other) noexcept
    : pool_(std::exchange(other.pool_, nullptr)),
      connection_(std::move(other.connection_)),
      reused_(other.reused_) {}

MysqlPool::Lease& MysqlPool::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    release();
    pool_ = std::exchange(other.pool_, nullptr);
    connection_ = std::move(other.connection_);
    reused_ = other.reused_;
  }
  return *this;
}

MysqlPool::Lease::~Lease() { release(); }

void MysqlPool::Lease::discard() {
  if (pool_ != nullptr && connection_ != nullptr) pool_->forget(connection_->mysql);
  connection_.reset();
}

void MysqlPool::Lease::keepFromStop() {
  if (pool_ != nullptr && connection_ != nullptr) pool_->forget(connection_->mysql);
}

void MysqlPool::Lease::release() {
  if (pool_ != nullptr && connection_ != nullptr) pool_->giveBack(std::move(connection_));
  connection_.reset();
}

MysqlPool::MysqlPool(MysqlEndpoint endpoint, MysqlLogin login, MysqlPoolOptions options)
    : endpoint_(std::move(endpoint)),
      login_(std::move(login)),
      options_(options),
      view_(viewOfServer("mysql", endpoint_.host + ":" + std::to_string(endpoint_.port),
                         options.retryFor)) {
  stopHook_ = view_->addStopHook([this] { cutLent(); });
}

MysqlPool::~MysqlPool() { view_->removeStopHook(stopHook_); }

MysqlPool::Lease MysqlPool::lend(std::unique_ptr<PooledConnection> connection, bool reused) {
  const int socket = static_cast<int>(mysql_get_socket(connection->mysql));
  {
    std::lock_guard lock(mutex_);
    lent_.emplace(connection->mysql, socket);
  }
  return Lease(this, std::move(connection), reused);
}

void MysqlPool::forget(st_mysql* connection) {
  std::lock_guard lock(mutex_);
  lent_.erase(connection);
}

void MysqlPool::cutLent() {
  // The thread that holds the connection gets a lost connection and closes it itself.
  std::lock_guard lock(mutex_);
  for (const auto& [connection, socket] : lent_) ::shutdown(socket, SHUT_RDWR);
}

Result<MysqlPool::Lease> MysqlPool::acquire() {
  ensureClientReady();
  // Once the run is stopped, statements go on new connections with short time-outs (connect):
  // one sent to a server that accepts it but never answers must not hold the run for minutes.
  if (view_->stopped()) return connect();
  std::unique_ptr<PooledConnection> connection;
  std::vector<std::unique_ptr<PooledConnection>> stale;  // closed outside the lock
  {
    std::lock_guard lock(mutex_);
    const auto oldest = std::chrono::steady_clock::now() - kMaxIdleTime;
    while (!idle_.empty() && !connection) {
      std::unique_ptr<PooledConnection> last = std::move(idle_.back());
      idle_.pop_back();
      if (last->idleSince < oldest) {
        stale.push_back(std::move(last));
      } else {
        connection = std::move(last);
      }
    }
  }
  if (connection) return lend(std::move(connection), true);
  return connect();
}

Result<MysqlPool::Lease> MysqlPool::connect() {
  ensureClientReady();
  MYSQL* connection = mysql_init(nullptr);
  if (connection == nullptr) return Error{ErrorKind::kFailed, "mysql_init: out of memory"};
  const bool stopped = view_->stopped();
  const auto seconds = [stopped](std::chrono::seconds timeout) {
    return static_cast<unsigned>(stopped ? std::min(timeout, kStoppedTimeout).count()
                                         : timeout.count());
  };
  const unsigned connectTimeout = seconds(options_.connectTimeout);
  const unsigned readTimeout = seconds(options_.readTimeout);
  const unsigned writeTimeout = seconds(options_.writeTimeout);
  const unsigned protocol = MYSQL_PROTOCOL_TCP;  // "localhost" must not turn into the socket
  const my_bool reconnect = 0;  // a silent reconnect would re-run statements; the pool decides
  mysql_options(connection, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  mysql_options(connection, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
  mysql_options(connection, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
  mysql_options(connection, MYSQL_OPT_WRITE_TIMEOUT, &writeTimeout);
  mysql_options(connection, MYSQL_OPT_PROTOCOL, &protocol);
  mysql_options(connection, MYSQL_OPT_RECONNECT, &reconnect);
  // A value a column cannot hold is refused, never cut or clamped to fit, whatever mode the
  // server runs in: the job's rows are finance data.
  mysql_options(connection, MYSQL_INIT_COMMAND,
                "SET SESSION sql_mode = CONCAT_WS(',', @@SESSION.sql_mode, 'STRICT_ALL_TABLES')");
  const char* database = login_.database.empty() ? nullptr : login_.database.c_str();
  if (mysql_real_connect(connection, endpoint_.host.c_str(), login_.user.c_str(),
                         login_.password.c_str(), database, endpoint_.port, nullptr,
                         0) == nullptr) {
    Error error{errorKindOf(mysql_errno(connection)), mysql_error(connection),
                mysql_errno(connection)};
    mysql_close(connection);
    return error;
  }
  return lend(std::make_unique<PooledConnection>(connection), false);
}

size_t MysqlPool::idleCount() const {
  std::lock_guard lock(mutex_);
  return idle_.size();
}

void MysqlPool::giveBack(std::unique_ptr<PooledConnection> connection) {
  {
    std::lock_guard lock(mutex_);
    lent_.erase(connection->mysql);
    if (idle_.size() < options_.maxIdle) {
      connection->idleSince = std::chrono::steady_clock::now();
      idle_.push_back(std::move(connection));
      return;
    }
  }
  // Beyond the bound the connection is closed, outside the lock.
}

}  // namespace ao
