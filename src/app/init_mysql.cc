#include "app/init_mysql.h"

#include <chrono>

#include "app/startup.h"
#include "common_utils/log/log.h"
#include "config/config.h"

namespace ao {

MysqlDB AnalysisDB;
MysqlDB VelmorDB;
MysqlDB VelmorSubjectDB;

namespace {

namespace log = common_utils::log;

// The names in the messages are fixed, whatever the databases are called.
struct Step {
  MysqlDB& db;
  const std::string& database;
  const char* opened;
  const char* failed;
};

// Opens the handles in order, each only when the one before it is open; `keepOpen`: a handle
// that is open stays as it is. False when one failed.
bool openHandles(bool keepOpen) {
  const Step steps[] = {
      {AnalysisDB, GF.Mysql.Dbname, "data_analysis数据库成功", "data_analysis数据库失败"},
      {VelmorDB, GF.Mysql.Dbname2, "velmor 数据库成功", "velmor 数据库失败"},
      {VelmorSubjectDB, GF.Mysql.Dbname3, "Velmor_subjectdb 数据库成功",
       "Velmor_subjectdb 数据库失败"},
  };
  for (const Step& step : steps) {
    if (keepOpen && step.db.isOpen()) continue;
    step.db = MysqlDB();
    Status status = step.db.open(
        MysqlSettings{
            .address = GF.Mysql.Address,
            .user = GF.Mysql.Username,
            .password = GF.Mysql.Password,
            .database = step.database,
        },
        MysqlPoolOptions{.retryFor = runRetryFor()});
    if (!status.ok()) {
      log::Info("InitMysql", log::String("初始化MySQL", step.failed), log::Error(status.error()));
      return false;
    }
    log::Info("InitMysql", log::String("初始化MySQL", step.opened));
  }
  return true;
}

}  // namespace

void InitMysql() {
  const auto start = std::chrono::steady_clock::now();
  AnalysisDB = MysqlDB();
  VelmorDB = MysqlDB();
  VelmorSubjectDB = MysqlDB();
  if (!openHandles(false)) return;
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  log::Info("InitMysql", log::Float("duration", elapsed.count()));
}

void reopenMysqlHandles() {
  if (AnalysisDB.isOpen() && VelmorDB.isOpen() && VelmorSubjectDB.isOpen()) return;
  openHandles(true);
}

}  // namespace ao
