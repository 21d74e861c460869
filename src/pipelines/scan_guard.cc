/*
 * Turns a body's returned error or exception into one optional reason, from which the log lines
 * and the tally follow.
 */
#include "pipelines/scan_guard.h"

#include <exception>
#include <optional>
#include <string>

#include "common_utils/log/log.h"

namespace ao {

void guardScan(const ScanTexts& texts, RunTally& tally, const ScanBody& body) noexcept {
  namespace log = common_utils::log;
  std::atomic<bool> failed{false};
  std::optional<std::string> reason;
  try {
    if (const Status status = body(failed); !status.ok()) reason = status.error();
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    reason = "unknown exception";
  }
  if (reason) {
    failed = true;
    log::Info(texts.panicMessage, log::String("reason", *reason));
  }
  // The flag gathers both kinds of failure, so a failed count followed by an exception adds 1, not
  // 2.
  if (failed) tally.failedScans.fetch_add(1);
  if (texts.closingField) {
    log::Info(texts.closing, log::String(*texts.closingField, ""));
  } else {
    log::Info(texts.closing);
  }
}

}  // namespace ao
