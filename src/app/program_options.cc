#include "app/program_options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ao {

ProgramOptions parseProgramOptions(int argc, char** argv) {
  ProgramOptions options;
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    // Each option at most once.
    if (argument == "--once" && !options.once) {
      options.once = true;
    } else if (argument == "--single-lookups" && !options.singleLookups) {
      options.singleLookups = true;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--once]\n"
                   "  without options: rebuild on the schedule of config.toml (Cron.Spec)\n"
                   "  --once: rebuild now, once; exit 0 when the run succeeded, 1 otherwise\n",
                   argv[0]);
      std::exit(2);
    }
  }
  return options;
}

}  // namespace ao
