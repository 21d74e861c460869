#include "targets/batch_log.h"

#include <cstdint>

#include "common_utils/log/log.h"

namespace ao::batch_log {

namespace log = common_utils::log;

void failedAttempt(std::string_view failureMessage, const std::string& error, std::size_t rows,
                   int attempt) {
  log::Info(failureMessage, log::Error(error), log::Int("rows", static_cast<int64_t>(rows)),
            log::Int("attempt", attempt));
}

void refusedRow(std::string_view failureMessage, const std::string& error,
                const std::string& orderCode) {
  log::Info(failureMessage, log::Error(error), log::String("order_code", orderCode));
}

void panicRecovered(std::string_view failureMessage, const std::string& reason) {
  log::Info("Panic recovered", log::String("reason", reason),
            log::String("task", std::string(failureMessage)));
}

}  // namespace ao::batch_log
