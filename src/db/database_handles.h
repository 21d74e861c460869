#pragma once
// The four database handles a run works with, opened at start-up. A run is handed them, so that
// nothing below the run driver reads the process's globals, and a test can hand in its own.

#include "db/clickhouse/clickhouse_client.h"
#include "db/mysql/mysql_db.h"

namespace ao {

struct DatabaseHandles {
  const MysqlDB* analysis = nullptr;             // AnalysisDB: Mysql.Dbname
  const MysqlDB* velmor = nullptr;               // VelmorDB: Mysql.Dbname2
  const MysqlDB* velmorSubject = nullptr;        // VelmorSubjectDB: Mysql.Dbname3
  const ClickhouseClient* clickhouse = nullptr;  // ClickhouseDB
};

}  // namespace ao
