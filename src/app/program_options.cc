#include "app/program_options.h"

#include <cstdlib>
#include <string>

#include "ao_version.h"

namespace ao {
namespace {

std::string_view programName(const char* argv0) {
  const std::string_view path = argv0 != nullptr ? argv0 : "account_order";
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

void printUsage(std::FILE* out, std::string_view program) {
  const std::string name(program);
  std::fprintf(out,
               "usage: %s [--once | --check | --help | --version]\n"
               "  without options: rebuild on the schedule of config.toml (Cron.Spec) until\n"
               "                   SIGTERM or SIGINT\n"
               "  --once:    rebuild now, once\n"
               "  --check:   check config.toml, the schedule, the databases and the target\n"
               "             tables, one line each, changing nothing\n"
               "  --help:    this text\n"
               "  --version: the version\n"
               "config.toml is read from ./, ./conf/ or ../conf/.\n"
               "exit status: 0 success; 1 the run (or a check) failed; 2 bad command line;\n"
               "  3 --once found another process rebuilding the same tables; 4 a stop signal\n"
               "  interrupted the run\n",
               name.c_str());
}

ProgramOptions parseProgramOptions(int argc, char** argv) {
  const std::string_view program = programName(argc > 0 ? argv[0] : nullptr);
  ProgramOptions options;
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    if (argument == "--help" && argc == 2) {
      printUsage(stdout, program);
      std::exit(0);
    } else if (argument == "--version" && argc == 2) {
      std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(),
                  static_cast<int>(kAoVersion.size()), kAoVersion.data());
      std::exit(0);
    } else if (argument == "--once" && !options.once && !options.check) {
      options.once = true;
    } else if (argument == "--check" && !options.check && !options.once) {
      options.check = true;
    } else if (argument == "--single-lookups" && !options.singleLookups) {
      options.singleLookups = true;
    } else {
      printUsage(stderr, program);
      std::exit(2);
    }
  }
  return options;
}

}  // namespace ao
