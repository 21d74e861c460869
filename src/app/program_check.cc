/*
 * Probes the configuration, the process and the databases, prints a line for each finding and
 * turns the whole into an exit status. runChecks drives it: one Checks collector goes through the
 * steps in turn, and a single failed line decides the status while the later steps still run. The
 * MySQL handles are globals that must be opened before the source tables, the run ledger and the
 * target are looked at. What differs between the two targets comes in through the function
 * pointers of CheckedTarget, whose two instances are defined here.
 */
#include "app/program_check.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/init_clickhouse.h"
#include "app/init_mysql.h"
#include "app/main_routine.h"
#include "app/run_driver.h"
#include "app/startup.h"
#include "base/redact_url.h"
#include "base/shanghai_zone.h"
#include "common_utils/log/log.h"
#include "common_utils/log/rotating_file.h"
#include "config/config.h"
#include "flow/run_ledger.h"
#include "lookups/named_lookups.h"
#include "records/detail_records.h"
#include "records/source_records.h"
#include "run/cron_schedule.h"
#include "targets/clickhouse/clickhouse_target.h"
#include "targets/mysql/mysql_target.h"

namespace ao {
namespace {

namespace log = common_utils::log;

// Keeps no list of results: a line is printed at once, and the only state is a flag that a later
// pass does not clear.
class Checks {
 public:
  void pass(std::string_view what) { std::printf("ok    %.*s\n", size(what), what.data()); }
  void fail(std::string_view what, std::string_view why) {
    failed_ = true;
    std::printf("FAIL  %.*s: %.*s\n", size(what), what.data(), size(why), why.data());
  }
  // Something optional that is not there: no failure.
  void off(std::string_view what, std::string_view why) {
    std::printf("off   %.*s: %.*s\n", size(what), what.data(), size(why), why.data());
  }
  void add(std::string_view what, const Status& status) {
    if (status.ok()) {
      pass(what);
    } else {
      fail(what, status.error());
    }
  }
  bool failed() const { return failed_; }

 private:
  // printf takes the precision of "%.*s" as an int, and a string_view need not end in a null byte,
  // so each text is printed by its length.
  static int size(std::string_view text) { return static_cast<int>(text.size()); }
  bool failed_ = false;
};

std::string localText(std::chrono::sys_seconds at) {
  const std::time_t seconds = at.time_since_epoch().count();
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[48];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %Z", &local);
  return text;
}

void checkSchedule(Checks& checks) {
  const std::string what = "schedule Cron.Spec \"" + GF.Cron.Spec + "\"";
  // Each return of fail() here ends the check at the first problem, since no tick can be worked
  // out without the zone and a parsed schedule.
  const Result<const date::time_zone*> shanghai = locateShanghai();
  if (!shanghai) return checks.fail(what, "cannot load the time zone Asia/Shanghai");
  const auto now =
      std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  const Result<CronSchedule> schedule = CronSchedule::parse(GF.Cron.Spec, *shanghai, now);
  if (!schedule) return checks.fail(what, schedule.error());
  checks.pass(what);
  std::chrono::sys_seconds tick = now;
  for (int k = 0; k < 3; ++k) {
    // The tick just found is where the next search starts, so the lines follow on from one
    // another, beginning at the current second.
    tick = schedule->next(tick);
    // A spec that parses but has no tick ahead has already had its "ok" line above; it still fails
    // the checks here, and the loop ends.
    if (tick == CronSchedule::kNever) return checks.fail("next tick", "none in the next years");
    std::printf("      next tick: %s Asia/Shanghai = %s here\n", schedule->localText(tick).c_str(),
                localText(tick).c_str());
  }
}

// A run's cut-off is the process's local time, compared with times the sources hold as
// Asia/Shanghai wall-clock times: a process in another zone cuts off that many hours away.
void checkTimeZone(Checks& checks) {
  const auto now =
      std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
  const std::time_t seconds = now.time_since_epoch().count();
  std::tm local{};
  localtime_r(&seconds, &local);
  // The sign is printed on its own and both parts use the absolute value, or the minutes would
  // carry a minus too: -12600 gives 12600 / 3600 = 3 and 1800 / 60 = 30, so "UTC-03:30".
  const auto offsetText = [](long offset) {
    char text[48];
    std::snprintf(text, sizeof text, "UTC%c%02ld:%02ld", offset < 0 ? '-' : '+',
                  std::labs(offset) / 3600, std::labs(offset) % 3600 / 60);
    return std::string(text);
  };
  const std::string what = "time zone of the process (" + std::string(local.tm_zone) + ", " +
                           offsetText(local.tm_gmtoff) + ")";
  const Result<const date::time_zone*> shanghai = locateShanghai();
  if (!shanghai) return checks.fail(what, "cannot load the time zone Asia/Shanghai");
  // The offset in force at this moment. Offsets are compared and not zone names, so a process in
  // another zone with the same offset passes.
  const long business = static_cast<long>((*shanghai)->get_info(now).offset.count());
  if (local.tm_gmtoff == business) return checks.pass(what);
  // Negative when the process's clock is behind Shanghai's. A process on UTC has 0 - 28800 =
  // -28800, which prints "8 hours earlier"; one at UTC+9 has 3600, "1 hour later"; one at UTC+5:30
  // has -9000, and %g keeps the fraction: "2.5 hours earlier".
  const long apart = local.tm_gmtoff - business;
  char hours[64];
  std::snprintf(hours, sizeof hours, "%g hour%s %s", static_cast<double>(std::labs(apart)) / 3600,
                std::labs(apart) == 3600 ? "" : "s", apart < 0 ? "earlier" : "later");
  checks.fail(what, "not Asia/Shanghai (" + offsetText(business) +
                        "): each run would cut off its sources " + hours +
                        " than the business's time; start the program with TZ=Asia/Shanghai "
                        "(the units set it)");
}

void checkMysql(Checks& checks, std::string_view key, const std::string& database,
                const MysqlDB& db) {
  const std::string what =
      "MySQL " + std::string(key) + " (" + GF.Mysql.Address + "/" + database + ")";
  // Opens nothing itself: it reports the state InitMysql left in the handle, so it has to come
  // after that call.
  if (db.isOpen()) return checks.pass(what);
  checks.fail(what, db.openError() +
                        " (check Mysql.Address, Username and Password, that the server is up and "
                        "that the database exists)");
}

// A table a run reads, with the columns it reads of it.
struct ReadTable {
  // Refers to one of the global handles and does not own it.
  const MysqlDB& db;
  std::string key;    // the setting naming its database
  std::string table;  // as the statements name it
  std::string columns;
};

// The comma goes before each name but the first, so an empty span gives an empty text.
std::string quotedColumns(std::span<const std::string_view> names) {
  std::string list;
  for (std::string_view name : names) list += (list.empty() ? "" : ",") + quoteIdentifier(name);
  return list;
}

// Every table the runs read, each with the columns read of it and the handle it is read on; the
// stored order details only where account_order_ck reads them (account_order_mysql rewrites
// them, and checks them as a target).
std::vector<ReadTable> readTables(const CheckedTarget& target) {
  using mysql_detail::selectList;
  // The handle decides where the statement is sent, while the setting's name only appears in the
  // failure text; change the two together, or the message points to the wrong database.
  std::vector<ReadTable> tables = {
      {AnalysisDB, "Mysql.Dbname", DataexportOrder::TableName(), selectList<DataexportOrder>()},
      {VelmorDB, "Mysql.Dbname2", OrderSaleRecord::TableName(), selectList<OrderSaleRecord>()},
      {AnalysisDB, "Mysql.Dbname", ReturnMoneyRecord::TableName(), selectList<ReturnMoneyRecord>()},
      {AnalysisDB, "Mysql.Dbname", RefundRecord::TableName(), selectList<RefundRecord>()},
      {AnalysisDB, "Mysql.Dbname", Contract::TableName(),
       quotedColumns(named_lookups_detail::kContractColumns)},
      {AnalysisDB, "Mysql.Dbname", WeixinPay::TableName(), selectList<WeixinPay>()},
      {AnalysisDB, "Mysql.Dbname", AliPay::TableName(), selectList<AliPay>()},
      {VelmorSubjectDB, "Mysql.Dbname3", DwdFUserbaseBaseinfo::TableName(),
       quotedColumns(named_lookups_detail::kUserColumns)},
      // The registration lookup names its database itself, spelled so.
      {VelmorSubjectDB, "Mysql.Dbname3", "Velmor_subjectdb.dwd_f_userbase_id_mapping",
       "id,position_id,userid"},
      {VelmorSubjectDB, "Mysql.Dbname3", "Velmor_subjectdb.dwd_f_userbase_baseinfo",
       "id,userid,l_registedate"},
  };
  if (target.readsStoredOrderDetails) {
    // mysqlTableSet() picks the test or the plain table from Mysql.Test, as the ClickHouse run's
    // own steps do, so the check looks at the table the run will read.
    tables.push_back({AnalysisDB, "Mysql.Dbname", DwdFAccountOrder::TableName(mysqlTableSet()),
                      quotedColumns(named_lookups_detail::kOrderDetailColumns)});
  }
  return tables;
}

// Each table read, by a statement that reads its columns and no row.
void checkReadTables(Checks& checks, const CheckedTarget& target) {
  for (const ReadTable& read : readTables(target)) {
    if (!read.db.isOpen()) continue;  // already failed above
    const std::string what = "source table " + read.table;
    // The server must resolve the table, the columns and the user's rights before it can answer,
    // so even with LIMIT 0 a missing column or grant comes back as an error.
    Result<RowSet> rows =
        read.db.query("SELECT " + read.columns + " FROM " + read.table + " LIMIT 0");
    if (rows.ok()) {
      checks.pass(what);
    } else {
      checks.fail(what, rows.error() + " (the job reads " + read.columns + " of it through " +
                            read.key +
                            "'s handle: create what is missing, or grant its user "
                            "SELECT on it)");
    }
  }
}

void checkLockDirectory(Checks& checks) {
  // An empty setting is checked, and shown, as the current directory.
  const std::string dir = GF.Run.LockDir.empty() ? "." : GF.Run.LockDir;
  const std::string what = "lock directory Run.LockDir (" + dir + ")";
  // Creating a file in a directory takes write and search permission on it, hence both bits.
  if (::access(dir.c_str(), W_OK | X_OK) == 0) return checks.pass(what);
  checks.fail(what,
              "not a directory this process can write in (create it, writable by the job's user)");
}

void checkLogFile(Checks& checks) {
  if (logsToStdout()) return checks.pass("log Log.LogPath (standard output)");
  checks.add("log file Log.LogPath (" + GF.Log.LogPath + ")", log::CheckLogFile(GF.Log.LogPath));
}

void checkRunLedger(Checks& checks) {
  const std::string what = "run ledger " + std::string(kRunLedgerTable);
  Result<bool> present = runLedgerPresent(AnalysisDB);
  // A query that fails is a failure, unlike a table that is absent, which leaves the exit status
  // as it was.
  if (!present.ok()) return checks.fail(what, present.error());
  if (*present) return checks.pass(what);
  checks.off(what, "no such table in Mysql.Dbname: runs are not recorded");
}

void checkTarget(Checks& checks, const CheckedTarget& target) {
  const TargetCheck found = target.check();
  if (!found.handle.empty()) checks.add(found.handle, found.reached);
  // For the MySQL target this return prints nothing, as its empty handle name skipped the line
  // above; the closed handle was already reported by checkMysql.
  if (!found.reached.ok()) return;
  for (const TableCheck& table : found.tables) checks.add("table " + table.table, table.status);
}

TargetCheck checkClickhouseTarget() {
  // An error from the start-up step itself ends the check here; a handle that was set up but is
  // not open is told apart below by isOpen().
  if (Status opened = InitClickhouse(); !opened.ok()) return {"ClickHouse", opened};
  TargetCheck found{.handle = "ClickHouse Clickhouse.Host (" + redactUrl(GF.Clickhouse.Host) + "/" +
                              GF.Clickhouse.DB + ")"};
  if (!ClickhouseDB.isOpen()) {
    found.reached = Error{ErrorKind::kUnreachable, ClickhouseDB.openError()};
    return found;
  }
  // Made from the same options as a run's target, so the tables are judged under the settings the
  // run would use.
  found.tables = ClickhouseTarget(ClickhouseDB, clickhouseTargetOptions()).check();
  return found;
}

// The MySQL target's handle has had its line with the sources'.
TargetCheck checkMysqlTarget() {
  if (!AnalysisDB.isOpen()) return {"", Error{ErrorKind::kUnreachable, AnalysisDB.openError()}};
  return {.tables = MysqlTarget(AnalysisDB, mysqlTableSet()).check()};
}

}  // namespace

// The settings are read when the lambda is called and not when this constant is built, which
// happens before main() has loaded the configuration.
const CheckedTarget kClickhouseChecked{
    .readsStoredOrderDetails = true, .check = checkClickhouseTarget, .settingsFit = [] {
      return clickhouseTargetSettingsFit(clickhouseTargetOptions());
    }};
// No setting of this target is refused up front, so settingsFit returns a default Status.
const CheckedTarget kMysqlChecked{.readsStoredOrderDetails = false,
                                  .check = checkMysqlTarget,
                                  .settingsFit = [] { return Status(); }};

int runChecks(const CheckedTarget& target, const std::string& configPath) {
  Checks checks;
  // The configuration was loaded before this call and the path only labels the line; what can fail
  // here is whether the settings fit the target.
  checks.add("configuration " + configPath, target.settingsFit());
  checkSchedule(checks);
  checkTimeZone(checks);
  checkLogFile(checks);
  // The start-up lines of the handles would only repeat what the checks say.
  // Should this fail, those lines are only shown as well.
  (void)log::InitLog({log::Level("error")});
  // A handle that does not open keeps its error, which the next three calls turn into lines.
  InitMysql();
  checkMysql(checks, "Mysql.Dbname", GF.Mysql.Dbname, AnalysisDB);
  checkMysql(checks, "Mysql.Dbname2", GF.Mysql.Dbname2, VelmorDB);
  checkMysql(checks, "Mysql.Dbname3", GF.Mysql.Dbname3, VelmorSubjectDB);
  checkReadTables(checks, target);
  checkLockDirectory(checks);
  // The ledger is looked up through AnalysisDB; when that is closed, its own line has already
  // failed.
  if (AnalysisDB.isOpen()) checkRunLedger(checks);
  checkTarget(checks, target);
  // Standard output into a pipe or file is buffered in blocks, so the lines are pushed out before
  // the status is returned.
  std::fflush(stdout);
  return checks.failed() ? kExitFailed : kExitSucceeded;
}

}  // namespace ao
