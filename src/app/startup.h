#pragma once
// The start-up steps that run before the main routine.

#include <chrono>
#include <string>

#include "base/result.h"

namespace ao {

// Decodes the configuration into GF (`path`, or the first config.toml found) and returns the
// path read; on failure (Run.StopTimeout not a duration included) prints "InitConfig err <text>"
// and exits 1.
std::string startConfig(const std::string& path);

// Run.StopTimeout, 5 minutes when empty; valid once startConfig() has returned.
std::chrono::nanoseconds runStopTimeout();
// Run.RetryFor, 30 seconds when empty; valid once startConfig() has returned.
std::chrono::milliseconds runRetryFor();
// Run.SourceWait, 30 minutes when empty; valid once startConfig() has returned.
std::chrono::nanoseconds runSourceWait();
// Run.LookupMemory in bytes, 1GiB when empty; valid once startConfig() has returned.
int64_t runLookupMemory();

// Whether Log.LogPath sends the job's log to standard output (empty or "-").
bool logsToStdout();

// Builds the logger from GF.Log and logs "InitLog"; on failure (a Log.LogPath that cannot be
// opened for appending included) prints "InitLog failed: <text>" and exits 1.
void InitLog();

}  // namespace ao
