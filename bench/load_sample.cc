// ao_load_sample [--orders N] [--seed S]: empties the job's source tables and fills them with a
// generated sample of N orders (default 300) and the rows that belong to them. It reads the
// job's config.toml (same lookup, same databases), so run it where the job runs.
//
// The sample is made in chunks of orders. Each chunk goes to the server as one LOAD DATA LOCAL
// INFILE per table, its rows streamed from memory, on a few connections of the job's own
// handles while the next chunk is made. So memory stays flat however many orders are asked for,
// and a million orders load in about a minute rather than several.

#include <mysql.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/init_mysql.h"
#include "app/startup.h"
#include "bench/sample_data.h"
#include "config/config.h"
#include "db/mysql/mysql_time.h"
#include "run/bounded_queue.h"

namespace ao {
namespace {

constexpr int64_t kOrdersPerChunk = 5000;
constexpr const char* kUsage = "usage: ao_load_sample [--orders N] [--seed S]";

struct LoadOptions {
  int64_t orders = 300;
  uint64_t seed = 1;
};

[[noreturn]] void fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "ao_load_sample: %s\n", message.c_str());
  std::exit(1);
}

// A whole non-negative decimal number, or nothing.
bool parseCount(const char* text, uint64_t& value) {
  if (text == nullptr || *text < '0' || *text > '9') return false;
  errno = 0;
  char* end = nullptr;
  value = std::strtoull(text, &end, 10);
  return errno == 0 && *end == '\0';
}

LoadOptions parseOptions(int argc, char** argv) {
  LoadOptions options;
  for (int k = 1; k < argc; ++k) {
    const std::string_view name = argv[k];
    if (name != "--orders" && name != "--seed") {
      fail("unknown argument \"" + std::string(name) + "\"\n" + kUsage);
    }
    uint64_t value = 0;
    const char* text = k + 1 < argc ? argv[++k] : nullptr;
    if (!parseCount(text, value)) {
      fail(std::string(name) + " needs a whole number, got \"" + (text ? text : "") + "\"\n" +
           kUsage);
    }
    if (name == "--seed") {
      options.seed = value;
    } else if (value > static_cast<uint64_t>(INT64_MAX / 2)) {
      fail("--orders " + std::to_string(value) + " is too many");
    } else {
      options.orders = static_cast<int64_t>(value);
    }
  }
  return options;
}

// Rows in the text LOAD DATA reads by default: a tab between fields, a newline after each row,
// \N for NULL, a backslash before a tab, newline or backslash within a text. Times are the
// wall-clock times of the process's zone, as the job's own statements bind them.
class LoadText {
 public:
  explicit LoadText(std::string& out) : out_(out) {}

  void field(int64_t value) { number(value); }
  void field(uint64_t value) { number(value); }
  void field(const OptInstant& value) {
    if (!value) return null();
    out_ += formatWallClock(localWallClockOf(*value));
  }
  void field(const std::string& value, bool emptyIsNull) {
    if (value.empty() && emptyIsNull) return null();
    for (char c : value) {
      switch (c) {
        case '\t':
          out_ += "\\t";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\0':
          out_ += "\\0";
          break;
        default:
          out_ += c;
      }
    }
  }
  void separator() { out_ += '\t'; }
  void endRow() { out_ += '\n'; }

 private:
  template <class T>
  void number(T value) {
    char text[24];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out_.append(text, end);
  }
  void null() { out_ += "\\N"; }

  std::string& out_;
};

template <class Record>
std::string columnList() {
  std::string list;
  std::apply(
      [&](const auto&... column) {
        ((list += list.empty() ? "(" : ",", list += quoteIdentifier(column.name)), ...);
      },
      RecordSchema<Record>::columns);
  return list + ")";
}

// The rows of one table from one chunk, as LOAD DATA text.
struct LoadJob {
  std::string text;
  int64_t rows = 0;
};

// One table the sample fills: the handle that reaches it, and the chunks waiting for its loader.
struct SampleTable {
  const MysqlDB* db;
  std::string database;
  std::string name;
  std::string columns;  // "(`id`,...)" of its record
  // A chunk being loaded and the next one: the generator stays a chunk ahead, memory flat.
  BoundedQueue<LoadJob> jobs{1};
  int64_t rows = 0;     // by its loader, read after it ended
  std::string error{};  // likewise

  std::string where() const { return database + "." + name; }
};

// LOAD DATA LOCAL INFILE reads its "file" through these callbacks: the job's text.
struct InfileReader {
  const std::string* text = nullptr;
  size_t at = 0;
};

int infileInit(void** state, const char*, void* userdata) {
  *state = userdata;
  return 0;
}

int infileRead(void* state, char* buffer, unsigned int size) {
  InfileReader& reader = *static_cast<InfileReader*>(state);
  const size_t n = std::min<size_t>(size, reader.text->size() - reader.at);
  std::memcpy(buffer, reader.text->data() + reader.at, n);
  reader.at += n;
  return static_cast<int>(n);
}

void infileEnd(void*) {}

int infileError(void*, char* message, unsigned int size) {
  std::snprintf(message, size, "cannot read the sample's rows");
  return 1;
}

Status queryFailure(MYSQL* mysql) {
  return Error{errorKindOf(mysql_errno(mysql)), mysql_error(mysql)};
}

Status run(MYSQL* mysql, std::string_view sql) {
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) return queryFailure(mysql);
  return Status();
}

// The text of the server's warnings on the connection, for a load that left any: with LOCAL,
// the server turns a value the table refuses into a warning rather than stop the transfer.
std::string warningsOf(MYSQL* mysql) {
  if (!run(mysql, "SHOW WARNINGS LIMIT 3").ok()) return mysql_error(mysql);
  MYSQL_RES* result = mysql_store_result(mysql);
  if (result == nullptr) return mysql_error(mysql);
  std::string text;
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    text += text.empty() ? "" : "; ";
    text += row[2] ? row[2] : "";
  }
  mysql_free_result(result);
  return text;
}

Status loadChunk(MYSQL* mysql, SampleTable& table, const LoadJob& job) {
  InfileReader reader{&job.text, 0};
  mysql_set_local_infile_handler(mysql, infileInit, infileRead, infileEnd, infileError, &reader);
  const Status loaded =
      run(mysql, "LOAD DATA LOCAL INFILE 'sample' INTO TABLE " + quoteIdentifier(table.name) +
                     " CHARACTER SET utf8mb4 " + table.columns);
  mysql_set_local_infile_default(mysql);
  if (!loaded.ok()) return loaded;
  const auto rows = static_cast<int64_t>(mysql_affected_rows(mysql));
  if (mysql_warning_count(mysql) != 0 || rows != job.rows) {
    return Error{ErrorKind::kBadData, std::to_string(rows) + " of " + std::to_string(job.rows) +
                                          " rows loaded: " + warningsOf(mysql)};
  }
  table.rows += rows;
  return Status();
}

// Loads every chunk queued for the table in one transaction on one connection. Into an empty
// table, without key checks, the server then builds the table and its indexes in bulk instead
// of row by row (and logs far less), several times faster.
Status loadTable(SampleTable& table) {
  Result<MysqlPool::Lease> lease = table.db->pool()->acquire();
  if (!lease.ok()) return lease.failure();
  MYSQL* mysql = lease->get();
  Status status = run(mysql, "SET SESSION unique_checks = 0, foreign_key_checks = 0");
  if (status.ok()) status = run(mysql, "START TRANSACTION");
  while (status.ok()) {
    std::optional<LoadJob> job = table.jobs.take();
    if (!job) break;
    status = loadChunk(mysql, table, *job);
  }
  if (status.ok()) status = run(mysql, "COMMIT");
  lease->discard();
  return status;
}

class Loader {
 public:
  explicit Loader(uint64_t seed)
      : seed_(seed),
        tables_{
            table<DataexportOrder>(AnalysisDB, GF.Mysql.Dbname),
            table<OrderSaleRecord>(VelmorDB, GF.Mysql.Dbname2),
            table<ReturnMoneyRecord>(AnalysisDB, GF.Mysql.Dbname),
            table<RefundRecord>(AnalysisDB, GF.Mysql.Dbname),
            table<Contract>(AnalysisDB, GF.Mysql.Dbname),
            table<WeixinPay>(AnalysisDB, GF.Mysql.Dbname),
            table<AliPay>(AnalysisDB, GF.Mysql.Dbname),
            table<DwdFUserbaseBaseinfo>(VelmorSubjectDB, GF.Mysql.Dbname3),
            table<DwdFUserbaseIdMapping>(VelmorSubjectDB, GF.Mysql.Dbname3),
        } {}

  void empty() {
    for (const SampleTable& table : tables_) {
      Result<int64_t> done = table.db->exec("TRUNCATE TABLE " + quoteIdentifier(table.name));
      if (!done.ok()) fail("cannot empty " + table.where() + ": " + done.error());
    }
  }

  // One loader per table; the generator makes the chunks and queues each table's rows.
  void fill(int64_t orders) {
    std::vector<std::thread> loaders;
    for (SampleTable& table : tables_) {
      loaders.emplace_back([&table] {
        const Status loaded = loadTable(table);
        if (loaded.ok()) return;
        table.error = "cannot load into " + table.where() + ": " + loaded.error();
        table.jobs.close();  // the generator stops at its next chunk for this table
      });
    }
    SampleGenerator generator(seed_);
    SampleRows rows;
    bool open = true;
    while (open && generator.ordersMade() < orders) {
      rows.clear();
      generator.generate(std::min(kOrdersPerChunk, orders - generator.ordersMade()), rows);
      open = send(rows.orders) && send(rows.saleRecords) && send(rows.returns) &&
             send(rows.refunds) && send(rows.contracts) && send(rows.weixinPays) &&
             send(rows.aliPays) && send(rows.users) && send(rows.idMappings);
    }
    for (SampleTable& table : tables_) table.jobs.close();
    for (std::thread& loader : loaders) loader.join();
    for (const SampleTable& table : tables_) {
      if (!table.error.empty()) fail(table.error);
    }
  }

  void report() const {
    for (const SampleTable& table : tables_) {
      std::printf("%-45s %10lld rows\n", table.where().c_str(), static_cast<long long>(table.rows));
    }
    std::fflush(stdout);
  }

 private:
  template <class Record>
  static SampleTable table(const MysqlDB& db, const std::string& database) {
    return SampleTable{.db = &db,
                       .database = database,
                       .name = Record::TableName(),
                       .columns = columnList<Record>()};
  }

  // Queues the records for their table's loader; false once that loader has failed.
  template <class Record>
  bool send(const std::vector<Record>& records) {
    SampleTable* table = nullptr;
    for (SampleTable& candidate : tables_) {
      if (candidate.name == Record::TableName()) table = &candidate;
    }
    if (records.empty()) return true;
    LoadJob job{{}, static_cast<int64_t>(records.size())};
    LoadText text(job.text);
    for (const Record& record : records) {
      const bool nullTexts = sampleTextsAreNull(seed_, table->name, record.ID);
      bool first = true;
      forEachColumn(record, [&](std::string_view, const auto& value) {
        if (!first) text.separator();
        first = false;
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
          text.field(value, nullTexts);
        } else {
          text.field(value);
        }
      });
      text.endRow();
    }
    return table->jobs.push(std::move(job));
  }

  uint64_t seed_;
  SampleTable tables_[9];
};

int runLoader(int argc, char** argv) {
  const LoadOptions options = parseOptions(argc, argv);
  startConfig({});
  InitLog();
  InitMysql();
  const struct {
    const MysqlDB& db;
    const std::string& name;
  } handles[] = {{AnalysisDB, GF.Mysql.Dbname},
                 {VelmorDB, GF.Mysql.Dbname2},
                 {VelmorSubjectDB, GF.Mysql.Dbname3}};
  for (const auto& handle : handles) {
    if (!handle.db.isOpen()) {
      fail("cannot open MySQL database \"" + handle.name + "\": " + handle.db.openError());
    }
  }
  if (GF.Mysql.Dbname3 != "Velmor_subjectdb") {
    std::fprintf(stderr,
                 "ao_load_sample: note: the users go into \"%s\", but the job looks up the "
                 "registration time of enterprise users in Velmor_subjectdb\n",
                 GF.Mysql.Dbname3.c_str());
  }
  const auto start = std::chrono::steady_clock::now();
  Loader loader(options.seed);
  loader.empty();
  loader.fill(options.orders);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::printf("sample of %lld orders (seed %llu), loaded in %.1f s:\n",
              static_cast<long long>(options.orders), static_cast<unsigned long long>(options.seed),
              took.count());
  loader.report();
  return 0;
}

}  // namespace
}  // namespace ao

int main(int argc, char** argv) { return ao::runLoader(argc, argv); }
