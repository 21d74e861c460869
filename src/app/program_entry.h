#pragma once
// What both programs do from main(): the command line, the start-up steps in their order, then
// the schedule or a single run of the program's run driver, or the checks.

#include "app/program_check.h"
#include "app/run_driver.h"

namespace ao {

// What sets the two programs apart.
struct Program {
  RunDriver driver;
  const CheckedTarget& target;
};

inline constexpr Program kClickhouseProgram{dealDataForClickhouse, kClickhouseChecked};
inline constexpr Program kMysqlProgram{dealData, kMysqlChecked};

// The process's exit status (main_routine.h).
int programMain(int argc, char** argv, const Program& program);

}  // namespace ao
