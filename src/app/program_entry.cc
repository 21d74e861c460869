#include "app/program_entry.h"

#include <cstdio>

#include "app/init_clickhouse.h"
#include "app/init_mysql.h"
#include "app/main_routine.h"
#include "app/program_options.h"
#include "app/startup.h"

namespace ao {

int programMain(int argc, char** argv, RunDriver driver) {
  const ProgramOptions options = parseProgramOptions(argc, argv);
  startConfig();
  InitLog();
  InitMysql();
  if (!InitClickhouse()) {
    std::printf("cannot load the time zone Asia/Shanghai: start-up stopped\n");
    return 1;
  }
  if (options.once) return runOnce(driver, options);
  runMain(driver, options);
}

}  // namespace ao
