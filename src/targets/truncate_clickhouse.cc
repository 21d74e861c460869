#include "targets/truncate_clickhouse.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common_utils/log/log.h"
#include "config/config.h"
#include "db/clickhouse_identifier.h"
#include "db/clickhouse_init.h"
#include "records/detail_records.h"

namespace ao {
namespace {

namespace log = common_utils::log;

[[noreturn]] void exitWithoutPool() {
  const std::string& error = ClickhouseDB.openError();
  log::Info("获取数据库连接对象失败：", log::Error(error));
  log::Sync();
  std::printf("获取数据库连接对象失败：%s\n", error.c_str());
  std::fflush(stdout);
  // Not exit(): this runs in a run's task while the scheduler's thread still uses the globals
  // that exit() would destroy. The log and standard output are flushed above.
  std::_Exit(1);
}

}  // namespace

int truncateClickhouse() {
  if (!ClickhouseDB.hasPool()) exitWithoutPool();

  const std::array<std::string, 4> tables = {DwdFOrder::TableName(), DwdFOrderChange::TableName(),
                                             DwdFReturn::TableName(),
                                             DwdFReturnChange::TableName()};
  // Without a database name the handle's default database is meant, as for the inserts.
  const std::string prefix =
      GF.Clickhouse.DB.empty() ? "" : quoteClickhouseIdentifier(GF.Clickhouse.DB) + ".";
  int failed = 0;
  for (const std::string& table : tables) {
    const std::string statement = "TRUNCATE TABLE " + prefix + table;
    if (Status status = ClickhouseDB.exec(statement); status.ok()) {
      log::Info("清空成功", log::String("数据表", statement));
    } else {
      ++failed;
      log::Info("清空失败", log::String("数据表", statement), log::Error(status.error()));
    }
  }
  log::Info("所有数据表清空完毕", log::String("数据表是：", tables[0] + "," + tables[1] + "," +
                                                                tables[2] + "," + tables[3]));
  return failed;
}

}  // namespace ao
