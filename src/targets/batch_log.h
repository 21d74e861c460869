#pragma once
// The lines a draining task writes about rows it could not store, under the kind's failure
// message ("saveDataClickhouse DwdFOrder", "saveData DwdFAccountOrder", ...).

#include <cstddef>
#include <string>
#include <string_view>

namespace ao::batch_log {

// "<failure message>" with "error", "rows" and "attempt": one failed insert of a whole batch.
void failedAttempt(std::string_view failureMessage, const std::string& error, std::size_t rows,
                   int attempt);
// "<failure message>" with "error" and "order_code": one row that is not stored.
void refusedRow(std::string_view failureMessage, const std::string& error,
                const std::string& orderCode);
// "Panic recovered" with "reason" and "task": a fault inside a draining task, which goes on.
void panicRecovered(std::string_view failureMessage, const std::string& reason);

}  // namespace ao::batch_log
