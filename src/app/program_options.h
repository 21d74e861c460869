#pragma once
// The command line of both programs: nothing (run on the schedule for ever) or "--once" (one
// rebuild now, then exit with its outcome).

namespace ao {

// True for "--once". Any other argument prints the usage and exits 2.
bool onceRequested(int argc, char** argv);

}  // namespace ao
