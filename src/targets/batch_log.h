#pragma once
// The lines a draining task writes about rows it could not store, under the kind's failure
// message ("saveDataClickhouse DwdFOrder", "saveData DwdFAccountOrder", ...).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ao::batch_log {

// "<failure message>" with "error", "order_codes" (comma-separated) and "attempts": the rows of
// a batch that the target as a whole did not take, after that many inserts.
void failedBatch(std::string_view failureMessage, const std::string& error,
                 const std::vector<std::string>& orderCodes, int attempts);
// "insert retried" with "sink" (the failure message), "error", "attempt" and "pause_ms": an
// insert that failed as a whole and is tried again after the pause.
void retried(std::string_view failureMessage, const std::string& error, int attempt,
             std::chrono::milliseconds pause);
// "<failure message>" with "error" and "order_code": one row that is not stored.
void refusedRow(std::string_view failureMessage, const std::string& error,
                const std::string& orderCode);
// "<failure message>" with "error", "order_codes" and "attempts": the rows of a batch whose
// insert got no answer and whose fate the server could not tell; they may be stored or not.
void unknownBatch(std::string_view failureMessage, const std::string& error,
                  const std::vector<std::string>& orderCodes, int attempts);
// "<failure message>" with "error" and "rows": the rows refused without an insert once the
// table refused one as a whole (kTableRefused).
void tableRefused(std::string_view failureMessage, const std::string& error, int64_t rows);
// "<failure message>" with "error" and "rows": the rows of a table not written in this run.
void tableNotWritten(std::string_view failureMessage, const std::string& reason, int64_t rows);
// "writer progress" with "sink" (the failure message), "stored" and "refused": a table's rows
// so far, while the run is going.
void progress(std::string_view failureMessage, int64_t stored, int64_t refused);
// "Panic recovered" with "reason" and "task": a fault inside a draining task, which goes on.
void panicRecovered(std::string_view failureMessage, const std::string& reason);

}  // namespace ao::batch_log
