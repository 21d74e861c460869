#include "app/init_mysql.h"

#include <chrono>

#include "common_utils/log/log.h"
#include "config/config.h"

namespace ao {

MysqlDB AnalysisDB;
MysqlDB VelmorDB;
MysqlDB VelmorSubjectDB;

void InitMysql() {
  namespace log = common_utils::log;
  const auto start = std::chrono::steady_clock::now();
  // The names in the messages are fixed, whatever the databases are called.
  struct Step {
    MysqlDB& db;
    const std::string& database;
    const char* opened;
    const char* failed;
  };
  const Step steps[] = {
      {AnalysisDB, GF.Mysql.Dbname, "data_analysis数据库成功", "data_analysis数据库失败"},
      {VelmorDB, GF.Mysql.Dbname2, "velmor 数据库成功", "velmor 数据库失败"},
      {VelmorSubjectDB, GF.Mysql.Dbname3, "Velmor_subjectdb 数据库成功",
       "Velmor_subjectdb 数据库失败"},
  };
  for (const Step& step : steps) step.db = MysqlDB();
  for (const Step& step : steps) {
    Status status = step.db.open(MysqlSettings{
        .address = GF.Mysql.Address,
        .user = GF.Mysql.Username,
        .password = GF.Mysql.Password,
        .database = step.database,
    });
    if (!status.ok()) {
      log::Info("InitMysql", log::String("初始化MySQL", step.failed), log::Error(status.error()));
      return;
    }
    log::Info("InitMysql", log::String("初始化MySQL", step.opened));
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  log::Info("InitMysql", log::Float("duration", elapsed.count()));
}

}  // namespace ao
