// account_order_ck: rebuilds the ClickHouse detail tables on the schedule of config.toml,
// or a single time, now, with --once.

#include <cstdio>
#include <cstdlib>

#include "app/main_routine.h"
#include "app/program_options.h"
#include "app/run_driver.h"
#include "app/startup.h"
#include "db/clickhouse_init.h"
#include "db/init_mysql.h"
#include "run/run_state.h"

int main(int argc, char** argv) {
  const bool once = ao::onceRequested(argc, argv);
  ao::createQueues();
  ao::startConfig();
  ao::InitLog();
  ao::InitMysql();
  if (!ao::InitClickhouse()) {
    std::printf("cannot load the time zone Asia/Shanghai: start-up stopped\n");
    return 1;
  }
  if (once) return ao::runOnce(ao::dealDataForClickhouse);
  ao::runMain(ao::dealDataForClickhouse);
}
