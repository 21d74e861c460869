#pragma once
// The start-up steps that run before the main routine.

namespace ao {

// Decodes config.toml into GF; on failure prints "InitConfig err <text>" and exits 1.
void startConfig();

// Builds the logger from GF.Log and logs "InitLog"; on failure prints
// "InitLog failed: <text>" and exits 1.
void InitLog();

}  // namespace ao
