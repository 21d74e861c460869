// account_order_ck: rebuilds the ClickHouse detail tables on the schedule of config.toml.

#include <cstdio>
#include <cstdlib>

#include "app/main_routine.h"
#include "app/run_driver.h"
#include "app/startup.h"
#include "db/clickhouse_init.h"
#include "db/init_mysql.h"
#include "run/run_state.h"

int main() {
  ao::createQueues();
  ao::startConfig();
  ao::InitLog();
  ao::InitMysql();
  if (!ao::InitClickhouse()) {
    std::printf("cannot load the time zone Asia/Shanghai: start-up stopped\n");
    return 1;
  }
  ao::runMain(ao::dealDataForClickhouse);
}
