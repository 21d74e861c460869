#pragma once
// The command line of both programs: nothing (run on the schedule for ever) or "--once" (one
// rebuild now, then exit with its outcome); "--single-lookups" is for tests.

namespace ao {

struct ProgramOptions {
  bool once = false;
  // Each row looks up what it needs by statements of its own instead of a page's rows sharing
  // one statement per lookup: the same rows, slower; tests compare the two.
  bool singleLookups = false;
};

// The options of the command line. Anything else prints the usage and exits 2.
ProgramOptions parseProgramOptions(int argc, char** argv);

}  // namespace ao
