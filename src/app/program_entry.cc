/*
 * Takes a program from its command line to its exit status: the options choose between the checks,
 * one run and the schedule, and the last two share the same start-up steps.
 */
#include "app/program_entry.h"

#include <cstdio>

#include "app/init_clickhouse.h"
#include "app/init_mysql.h"
#include "app/main_routine.h"
#include "app/program_options.h"
#include "app/startup.h"
#include "run/stop_signals.h"

namespace ao {

int programMain(int argc, char** argv, const Program& program) {
  const ProgramOptions options = parseProgramOptions(argc, argv);
  if (options.check) {
    // Leaves before the log and the database handles are set up, because runChecks opens them
    // itself and reports each failure as a line.
    return runChecks(program.target, startConfig(options.configPath));
  }
  // Before any other thread: every thread made later leaves the stop signals to it.
  const StopSignals signals;
  startConfig(options.configPath);
  if (Status fit = program.target.settingsFit(); !fit.ok()) {
    std::printf("InitConfig err %s\n", fit.error().c_str());
    return 1;
  }
  const std::chrono::nanoseconds stopTimeout = runStopTimeout();
  InitLog();
  InitMysql();
  if (!InitClickhouse()) {
    std::printf("cannot load the time zone Asia/Shanghai: start-up stopped\n");
    return 1;
  }
  if (options.once) return runOnce(program.driver, options, signals, stopTimeout);
  return runMain(program.driver, options, signals, stopTimeout);
}

}  // namespace ao
