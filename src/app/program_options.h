#pragma once
// The command line of both programs: nothing (run on the schedule until stopped), "--once" (one
// rebuild now, then exit with its outcome), "--check" (check the configuration, the databases
// and the target tables, changing nothing), each of them with "--config PATH"; "--help" (or
// "-h"), "--version"; "--single-lookups" is for tests.

#include <cstdio>
#include <string>
#include <string_view>

namespace ao {

struct ProgramOptions {
  bool once = false;
  bool check = false;
  // Each row looks up what it needs by statements of its own instead of a page's rows sharing
  // one statement per lookup: the same rows, slower; tests compare the two.
  bool singleLookups = false;
  // The configuration file; empty: the first config.toml in ./, ./conf/, ../conf/.
  std::string configPath;
};

// The usage text of `program`, onto `out`.
void printUsage(std::FILE* out, std::string_view program);

// The options of the command line. "--help" prints the usage on standard output and exits 0,
// "--version" the version; a wrong command line prints what is wrong and the usage on standard
// error and exits 2.
ProgramOptions parseProgramOptions(int argc, char** argv);

}  // namespace ao
