/*
 * Opens the process-wide ClickHouse handle at start-up and, if it is not open, again before a run.
 * Both routes go through openClickhouse, which logs a failed open instead of returning it, so
 * callers must ask isOpen() for the outcome.
 */
#include "app/init_clickhouse.h"

#include <chrono>

#include "app/shanghai_time_text.h"
#include "app/startup.h"
#include "base/shanghai_zone.h"
#include "common_utils/log/log.h"
#include "config/config.h"

namespace ao {

ClickhouseClient ClickhouseDB;

namespace {

void openClickhouse() {
  namespace log = common_utils::log;
  // Replaces whatever client the handle held, which is why no task may be using it during this
  // call.
  ClickhouseDB = ClickhouseClient::open(ClickhouseSettings{.host = GF.Clickhouse.Host,
                                                           .user = GF.Clickhouse.Username,
                                                           .password = GF.Clickhouse.Password,
                                                           .database = GF.Clickhouse.DB,
                                                           .retry_for = runRetryFor()});
  if (ClickhouseDB.isOpen()) {
    log::Info("连接数据库成功", log::String("", "clickhouse"));
  } else {
    log::Info("打开数据库失败：", log::Error(ClickhouseDB.openError()));
  }
}

}  // namespace

void reopenClickhouse() {
  if (!ClickhouseDB.isOpen()) openClickhouse();
}

Status InitClickhouse() { return initClickhouseInZone(locateShanghai()); }

Status initClickhouseInZone(const Result<const date::time_zone*>& zone) {
  namespace log = common_utils::log;
  // Checked before the open, so that without a zone no connection is tried and ClickhouseDB stays
  // as it was.
  if (!zone.ok()) {
    log::Info("failed to load location: ", log::Error(zone.error()));
    return zone.failure();
  }

  openClickhouse();

  const auto now =
      std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
  log::Info("Current local time: ", log::String("time", localTimeText(now, **zone)));
  return Status();
}

}  // namespace ao
