// account_order_ck: rebuilds the ClickHouse detail tables on the schedule of config.toml,
// or a single time, now, with --once.

#include "app/program_entry.h"

int main(int argc, char** argv) { return ao::programMain(argc, argv, ao::kClickhouseProgram); }
