#pragma once
// Writes a run's record (flow/run_record.h) into the files the configuration names, as the run
// ends. Each file is replaced whole (base/replace_file.h). A file that cannot be written is
// logged ("run record not written", with "path" and "error") and left: the record never changes
// the run's outcome, and nothing here waits on another process.

#include <array>
#include <chrono>
#include <string_view>

#include "flow/run_context.h"
#include "flow/run_record.h"

namespace ao {

// The record of `run`, ending at `end`; `tables`: the names of the detail kinds' tables, in the
// order of the kinds.
RunRecord runRecordOf(const RunContext& run,
                      const std::array<std::string, kDetailKindCount>& tables,
                      std::chrono::system_clock::time_point end);

// Writes the record of `run`, ending now, into run.recordFiles (nothing when both are empty).
void writeRunRecord(const RunContext& run, const std::array<std::string, kDetailKindCount>& tables);

}  // namespace ao
