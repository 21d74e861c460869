/*
 * Turns argv into a ProgramOptions or ends the process. Reading and acting are split:
 * readProgramOptions() only records an action with the options or an error text, and
 * parseProgramOptions() then prints and exits for help, version and errors. Its caller therefore
 * gets control back only with options to run by. Reading stops at the first error.
 */
#include "app/program_options.h"

#include <cstdlib>
#include <string>

#include "ao_version.h"

namespace ao {
namespace {

// Without a slash the whole text is the name; "/opt/bin/account_order_ck" gives
// "account_order_ck". The result is a view into argv's own text or the literal, so nothing is
// copied.
std::string_view programName(const char* argv0) {
  const std::string_view path = argv0 != nullptr ? argv0 : "account_order";
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The options of the command line, or what is wrong with them (one line naming the option).
struct ParsedOptions {
  enum class Action { kRun, kHelp, kVersion, kWrong };
  Action action = Action::kRun;
  ProgramOptions options;
  // Filled only together with kWrong; `options` may then be half filled and is not used.
  std::string wrong;
};

ParsedOptions readProgramOptions(int argc, const char* const* argv) {
  ParsedOptions parsed;
  ProgramOptions& options = parsed.options;
  // Returns a copy of `parsed`, so that a branch can record its error and leave the function in
  // one statement.
  const auto wrong = [&parsed](std::string what) {
    parsed.action = ParsedOptions::Action::kWrong;
    parsed.wrong = std::move(what);
    return parsed;
  };
  for (int k = 1; k < argc; ++k) {
    const std::string_view argument = argv[k];
    const auto quoted = "'" + std::string(argument) + "'";
    if (argument == "--help" || argument == "-h" || argument == "--version") {
      // argc counts the program name too, so 2 means that this is the sole argument.
      if (argc != 2) return wrong(quoted + " is given alone");
      parsed.action =
          argument == "--version" ? ParsedOptions::Action::kVersion : ParsedOptions::Action::kHelp;
    } else if (argument == "--once" || argument == "--check") {
      // `chosen` is the flag this argument sets. The repeat is tested first, so a flag found set
      // by the next test can only be the other one: "--once --once" is given twice, "--once
      // --check" exclude each other.
      bool& chosen = argument == "--once" ? options.once : options.check;
      if (chosen) return wrong(quoted + " given twice");
      if (options.once || options.check) return wrong("'--once' and '--check' exclude each other");
      chosen = true;
    } else if (argument == "--config" || argument.starts_with("--config=")) {
      // An empty path is refused below, so a non-empty configPath proves an earlier "--config" in
      // either spelling.
      if (!options.configPath.empty()) return wrong("'--config' given twice");
      if (argument == "--config") {
        // The increment consumes the path, so the loop does not read it as an option; this test
        // keeps it within argv.
        if (k + 1 == argc) return wrong("'--config' without a path");
        options.configPath = argv[++k];
      } else {
        options.configPath = std::string(argument.substr(std::string_view("--config=").size()));
      }
      if (options.configPath.empty()) return wrong("'--config' with an empty path");
    } else if (argument == "--single-lookups" && !options.singleLookups) {
      options.singleLookups = true;
    } else {
      return wrong("unknown option " + quoted);
    }
  }
  return parsed;
}

}  // namespace

void printUsage(std::FILE* out, std::string_view program) {
  const std::string name(program);
  std::fprintf(out,
               "usage: %s [--once | --check] [--config PATH] | --help | --version\n"
               "  without options: rebuild on the schedule of the configuration (Cron.Spec)\n"
               "                   until SIGTERM or SIGINT\n"
               "  --once:        rebuild now, once\n"
               "  --check:       check the configuration, the schedule, the databases and the\n"
               "                 target tables, one line each, changing nothing\n"
               "  --config PATH: read the configuration from PATH; without it, config.toml is\n"
               "                 read from ./, ./conf/ or ../conf/\n"
               "  -h, --help:    this text\n"
               "  --version:     the version\n"
               "exit status: 0 success; 1 the run (or a check) failed; 2 bad command line;\n"
               "  3 --once found another process rebuilding the same tables; 4 a stop signal\n"
               "  interrupted the run\n",
               name.c_str());
}

ProgramOptions parseProgramOptions(int argc, char** argv) {
  const std::string_view program = programName(argc > 0 ? argv[0] : nullptr);
  const ParsedOptions parsed = readProgramOptions(argc, argv);
  // std::exit() does not return, so no case runs into the next.
  switch (parsed.action) {
    case ParsedOptions::Action::kHelp:
      printUsage(stdout, program);
      std::exit(0);
    case ParsedOptions::Action::kVersion:
      // A string_view promises no terminating zero, so its length goes along as the precision,
      // which printf takes as an int.
      std::printf("%.*s %.*s\n", static_cast<int>(program.size()), program.data(),
                  static_cast<int>(kAoVersion.size()), kAoVersion.data());
      std::exit(0);
    case ParsedOptions::Action::kWrong:
      std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(),
                   parsed.wrong.c_str());
      printUsage(stderr, program);
      std::exit(2);
    case ParsedOptions::Action::kRun:
      break;
  }
  return parsed.options;
}

}  // namespace ao
