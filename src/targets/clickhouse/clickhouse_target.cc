#include "targets/clickhouse/clickhouse_target.h"

#include <array>
#include <string>

#include "common_utils/log/log.h"
#include "db/clickhouse/clickhouse_identifier.h"
#include "notify/webhook_body.h"
#include "records/detail_kind.h"

namespace ao {

namespace log = common_utils::log;

const TargetTexts ClickhouseTarget::texts{
    .writer = "saveDataClickhouse",
    .failureMessages = {"saveDataClickhouse DwdFOrder", "saveDataClickhouse DwdFOrderChange",
                        "saveDataClickhouse DwdFReturn", "saveDataClickhouse DwdFReturnChange"},
    .end =
        {
            .successLine = "All clickhouse data has been processed and saved successfully.",
            .successContent = kCkEndContent,
            .failureLine = "Clickhouse data processing finished with failures",
            .failureContent = "Clickhouse 订单回款数据处理结束，但有失败",
            .tables = {"dwd_f_order", "dwd_f_performance_change", "dwd_f_return",
                       "dwd_f_return_change"},
        },
};

int ClickhouseTarget::truncate() const {
  std::array<std::string, kDetailKindCount> tables;
  forEachDetailKind([&]<class Detail>() {
    tables[DetailKind<Detail>::index] = DetailKind<Detail>::Twin::TableName();
  });
  // Without a database name the handle's default database is meant, as for the inserts.
  const std::string& database = db_.database();
  const std::string prefix = database.empty() ? "" : quoteClickhouseIdentifier(database) + ".";
  int failed = 0;
  for (const std::string& table : tables) {
    const std::string statement = "TRUNCATE TABLE " + prefix + table;
    if (Status status = db_.exec(statement); status.ok()) {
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

int truncateClickhouse(const RunContext& run) {
  return ClickhouseTarget(*run.db.clickhouse).truncate();
}

void saveDataClickhouse(RunContext& run) { saveRun(run, ClickhouseTarget(*run.db.clickhouse)); }

}  // namespace ao
