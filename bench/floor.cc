// ao_bench_floor --target clickhouse|mysql
//                --rows order=N,performance_change=N,return=N,return_change=N
//
// The cost floor of one rebuild on the servers of the job's config.toml (read as the job reads
// it): (a) every table the job reads streamed out through the client library, unbuffered, every
// row fetched; (b) the given numbers of rows of the four detail kinds, full width, inserted in
// large batches into scratch copies of the target's tables (made like the real ones, dropped
// afterwards), through the job's own clients and row encodings. Prints the seconds of (a), of (b)
// and their sum; the last line reads "floor: read R s + write W s = T s".

#include <mysql.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/init_clickhouse.h"
#include "app/init_mysql.h"
#include "app/startup.h"
#include "bench/sample_rows.h"
#include "config/config.h"
#include "db/clickhouse/clickhouse_columns.h"
#include "db/clickhouse/clickhouse_identifier.h"
#include "records/detail_kind.h"
#include "targets/clickhouse/table_plan.h"
#include "targets/mysql/mysql_sink.h"

namespace ao {
namespace {

// Shown under every message about the command line, so it has to change together with parseOptions
// and kKindNames.
constexpr const char* kUsage =
    "usage: ao_bench_floor --target clickhouse|mysql "
    "--rows order=N,performance_change=N,return=N,return_change=N";
// Rows per insert: ClickHouse takes large inserts best; a MySQL statement binds at most 65535
// values.
constexpr int64_t kClickhouseBatch = 50'000;
// Counts bound values, not rows: writeMysql divides it by the number of inserted columns, so a
// kind with 30 columns goes in at 2000 rows per statement.
constexpr int64_t kMysqlValuesPerInsert = 60'000;

// The names the --rows option gives the four kinds, in the kinds' order.
constexpr std::string_view kKindNames[kDetailKindCount] = {"order", "performance_change", "return",
                                                           "return_change"};

// The rows array is indexed by DetailKind<Detail>::index, the same order as kKindNames. A kind
// that was not named keeps 0.
struct FloorOptions {
  bool clickhouse = false;
  int64_t rows[kDetailKindCount] = {};
};

// Standard output is flushed first so that the figures printed so far come before the error. The
// exit skips the rest of the caller, so a scratch table made before the failure stays until the
// next run drops it.
[[noreturn]] void fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "ao_bench_floor: %s\n", message.c_str());
  std::exit(1);
}

using Clock = std::chrono::steady_clock;

// The steady clock keeps the figures right even if the system time is set during a run.
double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// "order=200000,performance_change=..." into the four counts; a kind left out is 0.
void parseRows(std::string_view text, FloorOptions& options) {
  // Takes one item up to the next comma per turn: "order=5,return=2" gives "order=5", then
  // "return=2". A trailing comma leaves nothing and ends the loop, while an empty item in the
  // middle matches no kind and fails. A kind named twice keeps its last count.
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // Without a comma the rest must become empty explicitly, because npos + 1 wraps to 0 and would
    // start the same text again without end.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t equals = item.find('=');
    const std::string_view name = item.substr(0, equals);
    // A copy, because strtoll needs a terminated string. An item without "=" gives an empty count,
    // which the check below refuses.
    const std::string count(equals == std::string_view::npos ? "" : item.substr(equals + 1));
    size_t kind = 0;
    while (kind < kDetailKindCount && kKindNames[kind] != name) ++kind;
    char* end = nullptr;
    const long long value = std::strtoll(count.c_str(), &end, 10);
    // The end pointer must have reached the terminator, so "12x" is refused. The empty count needs
    // its own test, since strtoll stops at the terminator there as well.
    if (kind == kDetailKindCount || count.empty() || *end != '\0' || value < 0) {
      fail("--rows: cannot read \"" + std::string(item) + "\"\n" + kUsage);
    }
    options.rows[kind] = value;
  }
}

// Arguments come in pairs of name and value. The target is required, while leaving out --rows
// means zero rows of every kind.
FloorOptions parseOptions(int argc, char** argv) {
  FloorOptions options;
  bool target = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view name = argv[k];
    // Moves k past the value, so the next turn starts at a name. A name at the very end gets
    // nullptr and falls through to the failure below, as does an unknown target.
    const char* value = k + 1 < argc ? argv[++k] : nullptr;
    if (name == "--target" && value != nullptr &&
        (std::string_view(value) == "clickhouse" || std::string_view(value) == "mysql")) {
      options.clickhouse = std::string_view(value) == "clickhouse";
      target = true;
    } else if (name == "--rows" && value != nullptr) {
      parseRows(value, options);
    } else {
      fail("cannot read the argument \"" + std::string(name) + "\"\n" + kUsage);
    }
  }
  if (!target) fail(std::string("which target?\n") + kUsage);
  return options;
}

// (a) One table the job reads: all of its record's columns, every row fetched.
struct SourceTable {
  // Not owned: points to one of the job's global database handles.
  const MysqlDB* db;
  std::string database;
  std::string name;
  // The quoted column names, joined by commas, ready to stand after SELECT.
  std::string columns;
};

// Every column of the table's record, also those the job does not read.
template <class Record>
SourceTable source(const MysqlDB& db, const std::string& database, std::string name) {
  std::string columns;
  // Folds over the tuple of the record's columns. The comma goes in front of each name except the
  // first, so the list needs no trimming.
  std::apply(
      [&](const auto&... column) {
        ((columns += (columns.empty() ? "" : ","), columns += quoteIdentifier(column.name)), ...);
      },
      RecordSchema<Record>::columns);
  return SourceTable{&db, database, std::move(name), std::move(columns)};
}

// What came out of one table: its rows, and the length of their values as text, with NULL counting
// as zero bytes.
struct Streamed {
  int64_t rows = 0;
  uint64_t bytes = 0;
};

// Runs the SELECT on a leased connection and reads it to the end. The lease is held until the
// function returns, because the unbuffered result occupies the connection meanwhile.
Streamed stream(const SourceTable& table) {
  Result<MysqlPool::Lease> lease = table.db->pool()->acquire();
  if (!lease.ok()) fail("cannot reach " + table.database + ": " + lease.error());
  MYSQL* mysql = lease->get();
  const std::string sql = "SELECT " + table.columns + " FROM " + quoteIdentifier(table.name);
  if (mysql_real_query(mysql, sql.data(), sql.size()) != 0) {
    fail("cannot read " + table.database + "." + table.name + ": " + mysql_error(mysql));
  }
  // Rows come from the server as they are fetched instead of being stored in memory first, so even
  // a large table needs little memory here. The connection can run no other statement until the
  // last row is read.
  MYSQL_RES* result = mysql_use_result(mysql);
  if (result == nullptr) fail("cannot read " + table.name + ": " + mysql_error(mysql));
  const unsigned columns = mysql_num_fields(result);
  Streamed streamed;
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    // The lengths belong to the row just fetched and have to be asked for again after each fetch.
    const unsigned long* lengths = mysql_fetch_lengths(result);
    for (unsigned c = 0; c < columns; ++c) streamed.bytes += row[c] != nullptr ? lengths[c] : 0;
    ++streamed.rows;
  }
  // mysql_fetch_row returns null both at the end and on a broken read, so only the error number
  // tells a complete table from a partial one. The message is copied before the result is freed,
  // since its text belongs to the connection.
  const bool failed = mysql_errno(mysql) != 0;
  const std::string error = mysql_error(mysql);
  mysql_free_result(result);
  if (failed) fail("cannot read " + table.name + ": " + error);
  return streamed;
}

// Streams the tables one after the other, so the seconds returned are those of a serial read and
// not of parallel ones. The table set picks which stored order details are read.
double readSources(MysqlTableSet tableSet) {
  const SourceTable tables[] = {
      source<DataexportOrder>(AnalysisDB, GF.Mysql.Dbname, DataexportOrder::TableName()),
      source<OrderSaleRecord>(VelmorDB, GF.Mysql.Dbname2, OrderSaleRecord::TableName()),
      source<ReturnMoneyRecord>(AnalysisDB, GF.Mysql.Dbname, ReturnMoneyRecord::TableName()),
      source<RefundRecord>(AnalysisDB, GF.Mysql.Dbname, RefundRecord::TableName()),
      source<Contract>(AnalysisDB, GF.Mysql.Dbname, Contract::TableName()),
      source<WeixinPay>(AnalysisDB, GF.Mysql.Dbname, WeixinPay::TableName()),
      source<AliPay>(AnalysisDB, GF.Mysql.Dbname, AliPay::TableName()),
      source<DwdFUserbaseBaseinfo>(VelmorSubjectDB, GF.Mysql.Dbname3,
                                   DwdFUserbaseBaseinfo::TableName()),
      source<DwdFUserbaseIdMapping>(VelmorSubjectDB, GF.Mysql.Dbname3,
                                    DwdFUserbaseIdMapping::TableName()),
      // Both programs read the stored order details for their performance changes.
      source<DwdFAccountOrder>(AnalysisDB, GF.Mysql.Dbname, DwdFAccountOrder::TableName(tableSet)),
  };
  // Started after the list is built, so making the column lists is not counted, but acquiring the
  // connections is.
  const Clock::time_point start = Clock::now();
  int64_t total = 0;
  for (const SourceTable& table : tables) {
    const Clock::time_point began = Clock::now();
    const Streamed streamed = stream(table);
    total += streamed.rows;
    std::printf("  read  %-45s %10lld rows %7.2f s  %6.1f MiB\n",
                (table.database + "." + table.name).c_str(), static_cast<long long>(streamed.rows),
                secondsSince(began), static_cast<double>(streamed.bytes) / (1 << 20));
  }
  const double seconds = secondsSince(start);
  std::printf("read: %lld rows in %.2f s\n", static_cast<long long>(total), seconds);
  return seconds;
}

// (b) A detail row of plausible values: texts of the lengths the job stores, amounts in fen,
// times in 2024 (some NULL), a different order code on every row.
std::string textFor(std::string_view column, int64_t i) {
  char text[64];
  // Formats the row number into the shared buffer and returns a copy. Row 42 gives the order code
  // AO2024000000000042.
  const auto numbered = [&](const char* format, long long value) {
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  if (column == "order_code") return numbered("AO2024%012lld", i);
  if (column == "user_id") return numbered("65a1f3c2e4b0%012llx", i);
  // The remainder keeps the number at eight digits and the phone at eleven, so phones repeat after
  // 100 million rows.
  if (column == "user_phone") return numbered("138%08lld", i % 100'000'000);
  if (column == "contract_code") return numbered("HT202401%06lld", i % 1'000'000);
  if (column == "payment_number") return numbered("42000020242024010%011lld", i);
  if (column == "bank_flow") return numbered("88210%015lld", i);
  if (column == "company_name") return "北京星河数据服务有限公司";
  if (column == "bank_name") return "招商银行北三环支行";
  if (column == "saler_name" || column == "operate_person") return "张伟";
  if (column == "saler_dept") return "销售一部";
  if (column == "product_type") return "Mirelon";
  if (column == "signing_subject" || column == "return_subject")
    return "北京Velmor信息技术有限公司";
  // Every text column not named above gets this one value.
  return "已完成";
}

// Builds a row from its number alone, so that each run writes the same data. The columns are
// visited through forEachColumn, which lets one function serve the records of both targets.
template <class Row>
Row floorRow(int64_t i) {
  const Instant base = Instant(std::chrono::sys_days(std::chrono::year(2024) / 1 / 1));
  Row row{};
  int64_t k = 0;
  forEachColumn(row, [&]<class Field>(std::string_view name, Field& field) {
    // Counts every column whatever its type, starting at 1, so that neighbouring columns of a row
    // differ.
    ++k;
    if constexpr (std::is_same_v<Field, int64_t>) {
      // Stays within 0 to 1999999. Row 1, column 2 gives 7919 + 209458 = 217377.
      field = (i * 7919 + k * 104'729) % 2'000'000;
    } else if constexpr (std::is_same_v<Field, std::string>) {
      field = textFor(name, i);
    } else {
      // Leaves one time in four unset, shifted by a column from row to row: in row 1 it is columns
      // 3, 7 and so on. Row 10, column 1 is set to 610 + 3600 = 4210 seconds after the base.
      if ((i + k) % 4 != 0) field = base + std::chrono::seconds(i * 61 + k * 3600);
    }
  });
  return row;
}

void report(const std::string& table, int64_t rows, double seconds) {
  std::printf("  write %-45s %10lld rows %7.2f s\n", table.c_str(), static_cast<long long>(rows),
              seconds);
}

// Creates the scratch table, encodes and inserts the rows, drops the table and returns the seconds
// of the inserts only. With zero rows the table is still made and dropped.
template <class Detail>
double writeClickhouse(int64_t rows) {
  using Row = typename DetailKind<Detail>::ClickhouseRecord;
  const ClickhouseClient& db = ClickhouseDB;
  // Ends with the dot, or is empty when the client has no database set, so it can stand before a
  // table name either way.
  const std::string prefix = db.database().empty() ? "" : clickhouseIdentifier(db.database()) + ".";
  const std::string scratch = Row::TableName() + "_floor";
  const auto must = [&](const Status& status, const std::string& what) {
    if (!status.ok()) fail(what + ": " + status.error());
  };
  // Removes what a run that stopped halfway may have left, as CREATE TABLE would fail on an
  // existing name.
  must(db.exec("DROP TABLE IF EXISTS " + prefix + scratch), "cannot drop " + scratch);
  // Takes over the structure and engine of the real table, so the inserts meet the same storage
  // work.
  must(db.exec("CREATE TABLE " + prefix + scratch + " AS " + prefix + Row::TableName()),
       "cannot copy " + Row::TableName());
  Result<std::vector<ClickhouseColumn>> columns = tableColumns(db, scratch);
  if (!columns.ok()) fail("cannot read " + scratch + ": " + columns.error());
  Result<TablePlan<Detail>> plan = TablePlan<Detail>::forTable(*columns);
  if (!plan.ok()) fail(Row::TableName() + " does not fit: " + plan.error());

  // Row generation and encoding count towards the time from here on. Creating the table and making
  // the plan do not.
  const Clock::time_point start = Clock::now();
  // 120000 rows go in as batches of 50000, 50000 and 20000.
  for (int64_t at = 0; at < rows; at += kClickhouseBatch) {
    RowBinaryWriter out;
    std::vector<std::string> nulled;
    for (int64_t i = at; i < std::min(rows, at + kClickhouseBatch); ++i) {
      Row row = floorRow<Row>(i);
      must(plan->fit(row, nulled), "row " + std::to_string(i));
      must(plan->append(out, row), "row " + std::to_string(i));
    }
    // RowBinary carries no column names, so the plan's column list has to go along with the bytes.
    must(db.insertRowBinary(scratch, plan->columns(), out.data()), "cannot insert");
  }
  const double seconds = secondsSince(start);
  report(prefix + scratch, rows, seconds);
  must(db.exec("DROP TABLE " + prefix + scratch), "cannot drop " + scratch);
  return seconds;
}

// The MySQL counterpart of writeClickhouse. Here the detail record itself is the row type, and the
// table set decides which real table is copied.
template <class Detail>
double writeMysql(int64_t rows, MysqlTableSet tableSet) {
  const MysqlDB& db = AnalysisDB;
  const std::string table = Detail::TableName(tableSet);
  const std::string scratch = table + "_floor";
  const auto must = [&](const Result<int64_t>& done, const std::string& what) {
    if (!done.ok()) fail(what + ": " + done.error());
  };
  must(db.exec("DROP TABLE IF EXISTS " + quoteIdentifier(scratch)), "cannot drop " + scratch);
  // LIKE copies the indexes too, so keeping them up to date is part of the measured time.
  must(db.exec("CREATE TABLE " + quoteIdentifier(scratch) + " LIKE " + quoteIdentifier(table)),
       "cannot copy " + table);
  const std::vector<std::string_view> columns = insertedColumns<Detail>();
  // Rounds down so that a statement stays within the limit: 28 columns give 2142 rows, which is
  // 59976 values.
  const auto batch = kMysqlValuesPerInsert / static_cast<int64_t>(columns.size());

  const Clock::time_point start = Clock::now();
  std::vector<Detail> records;
  for (int64_t at = 0; at < rows; at += batch) {
    // Keeps the vector's memory for the next batch.
    records.clear();
    for (int64_t i = at; i < std::min(rows, at + batch); ++i)
      records.push_back(floorRow<Detail>(i));
    must(db.insert<Detail>(scratch, std::span<const Detail>(records), columns), "cannot insert");
  }
  const double seconds = secondsSince(start);
  report(GF.Mysql.Dbname + "." + scratch, rows, seconds);
  must(db.exec("DROP TABLE " + quoteIdentifier(scratch)), "cannot drop " + scratch);
  return seconds;
}

// Arguments are checked before the configuration is read or a server is reached. The databases
// must be open before readSources and the writers use the global handles.
int runFloor(int argc, char** argv) {
  const FloorOptions options = parseOptions(argc, argv);
  startConfig({});
  // Both log settings are changed between startConfig and InitLog, so that the logger starts with
  // these values and not the configured ones.
  GF.Log.LogPath = "";
  GF.Log.LogLevel = "warn";  // only the figures on standard output
  InitLog();
  InitMysql();
  // MySQL is needed for either target, because the source tables are read from it.
  for (const MysqlDB* db : {&AnalysisDB, &VelmorDB, &VelmorSubjectDB}) {
    if (!db->isOpen()) fail("cannot open the MySQL databases: " + db->openError());
  }
  if (options.clickhouse) {
    if (!InitClickhouse().ok() || !ClickhouseDB.isOpen()) {
      fail("cannot open ClickHouse: " + ClickhouseDB.openError());
    }
  }
  // Used both for the order details that are read and for the MySQL tables that are copied, so the
  // two always belong to the same set.
  const MysqlTableSet tableSet = GF.Mysql.Test ? MysqlTableSet::kTest : MysqlTableSet::kPlain;

  const double read = readSources(tableSet);
  double write = 0;
  int64_t written = 0;
  // Calls the lambda with each detail kind as its template argument. The kinds run one after the
  // other, so their seconds can be added up.
  forEachDetailKind([&]<class Detail>() {
    const int64_t rows = options.rows[DetailKind<Detail>::index];
    written += rows;
    write +=
        options.clickhouse ? writeClickhouse<Detail>(rows) : writeMysql<Detail>(rows, tableSet);
  });
  std::printf("write (%s): %lld rows in %.2f s\n", options.clickhouse ? "clickhouse" : "mysql",
              static_cast<long long>(written), write);
  // Each figure is rounded by itself, so the printed sum can look off by a hundredth: 1.004 +
  // 1.004 prints as 1.00 + 1.00 = 2.01.
  std::printf("floor: read %.2f s + write %.2f s = %.2f s\n", read, write, read + write);
  return 0;
}

}  // namespace
}  // namespace ao

int main(int argc, char** argv) { return ao::runFloor(argc, argv); }
