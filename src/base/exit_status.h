#pragma once
// The exit statuses of the programs: what systemd, the timers and the operator's scripts see.

namespace ao {

inline constexpr int kExitSucceeded = 0;
inline constexpr int kExitFailed = 1;       // the run failed, or a check did
inline constexpr int kExitUsage = 2;        // a bad command line
inline constexpr int kExitLocked = 3;       // --once: another process rebuilds the same tables
inline constexpr int kExitInterrupted = 4;  // a stop signal interrupted the run

}  // namespace ao
