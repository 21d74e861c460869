#pragma once
// What both programs do from main(): the command line, the start-up steps in their order, then
// the schedule or a single run of the program's run driver.

#include "app/run_driver.h"

namespace ao {

// The process's exit status, when it ends other than through the schedule.
int programMain(int argc, char** argv, RunDriver driver);

}  // namespace ao
