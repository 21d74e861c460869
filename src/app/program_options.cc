#include "app/program_options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ao {

bool onceRequested(int argc, char** argv) {
  if (argc == 1) return false;
  if (argc == 2 && std::string_view(argv[1]) == "--once") return true;
  std::fprintf(stderr,
               "usage: %s [--once]\n"
               "  without options: rebuild on the schedule of config.toml (Cron.Spec)\n"
               "  --once: rebuild now, once; exit 0 when the run succeeded, 1 otherwise\n",
               argv[0]);
  std::exit(2);
}

}  // namespace ao
